/*
 * Walks a host parameter block by index, turning each index into its parameter id, to save,
 * restore, list or copy what it holds. SaveParamBlockValues and RestoreParamBlockValues are tied
 * by position alone: entry i of both lists belongs to parameter index i. CopyParamBlock pairs
 * parameters by internal name instead, so the two blocks may differ in order and ids, and it runs
 * in two passes, first the pairing and then the copying. FindParamByControlID applies
 * ParamDefHasControlID to one definition after another. Nothing is kept between calls.
 */
#include "Plugins/Autodesk/Max/MaxParamBlockHelpers.h"

#include <inode.h>

#include <map>

namespace Talvor::Plugins::Autodesk::Max
{

void SaveParamBlockValues(IParamBlock2* block, std::vector<SavedParamValue>* values, std::vector<int>* types)
{
    if (values != nullptr)
        values->clear();
    if (types != nullptr)
        types->clear();
    // The lists are cleared before this test, so a null block leaves them empty rather than
    // holding an earlier snapshot.
    if (block == nullptr)
        return;
    for (int i = 0; i < block->NumParams(); ++i)
    {
        const ParamID id = block->IndextoID(i);
        const ParamType2 type = block->GetParameterType(id);
        if (types != nullptr)
            types->push_back(type);
        if (values == nullptr)
            continue;
        SavedParamValue saved;
        // Only the entry count of a list is kept, not its entries, so a snapshot cannot bring a
        // list back; the restore passes over list types.
        if (is_tab(type))
            saved.value.i = block->Count(id);
        else
        {
            saved.value = block->GetPB2Value(id, 0);
            if (type == TYPE_RGBA || type == TYPE_POINT3)
            {
                // A null pointer in the record is saved as the origin, so the restore then writes
                // 0, 0, 0.
                saved.point = saved.value.p != nullptr ? *saved.value.p : Point3::Origin;
                saved.value.p = nullptr;
            }
            else if (type == TYPE_STRING)
                saved.value.s = nullptr;
        }
        values->push_back(saved);
    }
}

void RestoreParamBlockValues(IParamBlock2* block, const std::vector<SavedParamValue>& values,
                             const std::vector<int>& types)
{
    if (block == nullptr)
        return;
    for (int i = 0; i < block->NumParams(); ++i)
    {
        // Lists shorter than the block end the restore: with 5 parameters and 3 saved entries,
        // indices 0 to 2 are set and 3 and 4 keep their values.
        if (static_cast<std::size_t>(i) >= types.size() || static_cast<std::size_t>(i) >= values.size())
            break;
        const ParamID id = block->IndextoID(i);
        const ParamType2 type = block->GetParameterType(id);
        // A changed type skips this parameter only; later ones still line up, because one index
        // drives the block and both lists.
        if (type != types[static_cast<std::size_t>(i)])
            continue;
        const SavedParamValue& saved = values[static_cast<std::size_t>(i)];
        switch (type)
        {
        case TYPE_FLOAT:
            block->SetValue(id, 0, saved.value.f);
            break;
        case TYPE_INT:
        case TYPE_BOOL:
            block->SetValue(id, 0, saved.value.i);
            break;
        case TYPE_RGBA:
            // The snapshot keeps a colour as a point, so it is rebuilt as a Color for the colour
            // form of SetValue.
            block->SetValue(id, 0, Color(saved.point.x, saved.point.y, saved.point.z));
            break;
        case TYPE_POINT3:
            block->SetValue(id, 0, saved.point);
            break;
        case TYPE_INODE:
            // The snapshot holds a plain pointer that does not keep the node alive, so the node
            // must still exist here, where the cast reads it. A null saved reference sets the
            // parameter to null.
            block->SetValue(id, 0, dynamic_cast<INode*>(saved.value.r));
            break;
        // Other types, strings and lists among them, keep the block's present value.
        default:
            break;
        }
    }
}

void CollectParamBlockReferences(IParamBlock2* block, std::vector<ParamID>& ids,
                                 std::vector<ReferenceTarget*>& references)
{
    ids.clear();
    references.clear();
    if (block == nullptr)
        return;
    for (int i = 0; i < block->NumParams(); ++i)
    {
        const ParamID id = block->IndextoID(i);
        const ParamType2 type = block->GetParameterType(id);
        if (type == TYPE_INODE_TAB)
        {
            // The id is repeated for each entry and nulls are kept, so the position within a run
            // of equal ids is the list index: a list with id 7 holding A, null, B gives (7, A),
            // (7, null), (7, B).
            for (int entry = 0; entry < block->Count(id); ++entry)
            {
                ids.push_back(id);
                references.push_back(block->GetINode(id, 0, entry));
            }
            continue;
        }
        if (is_tab(type))
            continue;
        ReferenceTarget* reference = nullptr;
        if (type == TYPE_INODE)
            reference = block->GetINode(id, 0);
        else if (type == TYPE_REFTARG)
            reference = block->GetReferenceTarget(id, 0);
        else
            reference = block->GetControllerByIndex(i);
        if (reference != nullptr)
        {
            ids.push_back(id);
            references.push_back(reference);
        }
    }
}

namespace
{

// Writes only when the value lies outside the range, so a good value is not set again: with 0 to
// 10, 12 becomes 10, -1 becomes 0 and 5 causes no write.
template <typename T>
void ClampToRange(IParamBlock2* block, ParamID id, T value, T low, T high)
{
    if (value < low)
        block->SetValue(id, 0, low);
    else if (value > high)
        block->SetValue(id, 0, high);
}

} // namespace

void CopyParamBlock(IParamBlock2* source, IParamBlock2* destination)
{
    // These returns come before GetDesc, so each description fetched below is matched by a
    // ReleaseDesc at the end.
    if (source == nullptr || destination == nullptr || source == destination || source->NumParams() == 0 ||
        destination->NumParams() == 0)
        return;
    ParamBlockDesc2* sourceDesc = source->GetDesc();
    ParamBlockDesc2* destinationDesc = destination->GetDesc();

    // Pairs map a source index to a destination index, and used marks the destination places
    // already taken. The unmatched index is the last one seen, so it means something only when the
    // count is exactly 1.
    std::map<int, int> pairs;
    std::vector<bool> used(static_cast<std::size_t>(destination->NumParams()), false);
    int unmatched = -1;
    int unmatchedCount = 0;
    for (int i = 0; i < source->NumParams(); ++i)
    {
        // The definitions are stored in description order, so the id is translated to a
        // description index first. An id the description lacks has no name and counts as
        // unmatched.
        const int sourceDef = sourceDesc->IDtoIndex(source->IndextoID(i));
        const MCHAR* name =
            sourceDef >= 0 ? sourceDesc->paramdefs[static_cast<std::size_t>(sourceDef)].int_name : nullptr;
        const int match = name != nullptr ? destinationDesc->NameToIndex(name) : -1;
        if (match >= 0 && match < destination->NumParams())
        {
            pairs[i] = match;
            used[static_cast<std::size_t>(match)] = true;
            continue;
        }
        unmatched = i;
        ++unmatchedCount;
    }
    // A single renamed parameter of a block that kept its size takes the one free place.
    if (unmatchedCount == 1 && source->NumParams() == destination->NumParams())
        for (int j = 0; j < destination->NumParams(); ++j)
            if (!used[static_cast<std::size_t>(j)])
            {
                // With source A, B, C and destination A, X, C, B is left over and place 1 is free,
                // so B goes to X if their types agree. The search stops at the first free place
                // either way.
                if (source->GetParameterType(source->IndextoID(unmatched)) ==
                    destination->GetParameterType(destination->IndextoID(j)))
                    pairs[unmatched] = j;
                break;
            }

    for (const auto& [sourceIndex, destinationIndex] : pairs)
    {
        const ParamID sourceId = source->IndextoID(sourceIndex);
        const ParamID destinationId = destination->IndextoID(destinationIndex);
        const ParamType2 type = source->GetParameterType(sourceId);
        // Pairing by name did not compare types, so a parameter that kept its name but changed its
        // type is dropped here.
        if (type != destination->GetParameterType(destinationId))
            continue;
        if (type == TYPE_FLOAT_TAB || type == TYPE_INT_TAB)
        {
            const int count = source->Count(sourceId);
            // The count is set first so that every entry index written below exists. The entries
            // are read and written at time 0.
            destination->SetCount(destinationId, count);
            for (int k = 0; k < count; ++k)
                if (type == TYPE_FLOAT_TAB)
                    destination->SetValue(destinationId, 0, source->GetFloat(sourceId, 0, k), k);
                else
                    destination->SetValue(destinationId, 0, source->GetInt(sourceId, 0, k), k);
        }
        else
            destination->Assign(destinationId, source, sourceId);
        // Setting a value on a parameter with a controller would go through to that controller and
        // alter the animation, so it is left unclamped.
        if (destination->GetController(destinationId) != nullptr)
            continue;
        const ParamDef& definition =
            destinationDesc->paramdefs[static_cast<std::size_t>(destinationDesc->IDtoIndex(destinationId))];
        if (type == TYPE_FLOAT)
            ClampToRange(destination, destinationId, destination->GetFloat(destinationId, 0), definition.range_low.f,
                         definition.range_high.f);
        else if (type == TYPE_INT)
            ClampToRange(destination, destinationId, destination->GetInt(destinationId, 0), definition.range_low.i,
                         definition.range_high.i);
    }
    // Must follow the last use of both descriptions, including the definition references taken in
    // the loop.
    source->ReleaseDesc();
    destination->ReleaseDesc();
}

bool ParamDefHasControlID(const ParamDef& definition, int controlId)
{
    // Dialog control ids are 16-bit words.
    const int wanted = static_cast<unsigned short>(controlId);
    for (int i = 0; i < definition.ctrl_count; ++i)
        if (definition.ctrl_IDs != nullptr && definition.ctrl_IDs[i] == wanted)
            return true;
    return false;
}

ParamID FindParamByControlID(IParamBlock2* block, int controlId)
{
    if (block == nullptr)
        return -1;
    for (int i = 0; i < block->NumParams(); ++i)
    {
        const ParamID id = block->IndextoID(i);
        if (ParamDefHasControlID(block->GetParamDef(id), controlId))
            return id;
    }
    return -1;
}

} // namespace Talvor::Plugins::Autodesk::Max
