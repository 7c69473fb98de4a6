#pragma once
// Parameter-block helpers: a snapshot of a block's values and its restore, the references a block holds,
// copying values between blocks of different versions, and the parameter that owns a dialog control.
// Host main thread only.

#include <iparamb2.h>

#include <vector>

namespace Talvor::Plugins::Autodesk::Max
{

// One parameter's value in a snapshot. The record is the host's value record, except that a colour or a
// point is held by copy in point (the record's pointer is cleared: it would refer into the block) and a
// string's pointer is cleared. A list parameter's record holds its entry count in i, zeros elsewhere.
struct SavedParamValue
{
    PB2Value value;
    Point3 point;
};

// Empties the lists that are given, then appends for every parameter in index order its type and value.
void SaveParamBlockValues(IParamBlock2* block, std::vector<SavedParamValue>* values, std::vector<int>* types);
// Sets at time 0 every single float, integer, boolean, colour, point or node parameter whose type still equals
// the saved one. The lists must come from one SaveParamBlockValues of a block with the same parameters;
// entries beyond either list are left alone.
void RestoreParamBlockValues(IParamBlock2* block, const std::vector<SavedParamValue>& values,
                             const std::vector<int>& types);
// Empties both lists, then appends (parameter id, reference) for every node, reference target or
// controller the block's single parameters hold, and for every entry of a node list (null entries too).
void CollectParamBlockReferences(IParamBlock2* block, std::vector<ParamID>& ids,
                                 std::vector<ReferenceTarget*>& references);
// Copies the values of parameters matched by internal name (and one unmatched parameter by position when
// both blocks have as many parameters) of equal type, then clamps each copied float or integer without a
// controller to the destination's range. Nothing happens for one block twice, a null block or an empty one.
void CopyParamBlock(IParamBlock2* source, IParamBlock2* destination);

// Whether the definition lists the dialog control (its id taken as a 16-bit control id).
bool ParamDefHasControlID(const ParamDef& definition, int controlId);
// The id of the first parameter (index order) whose definition lists the control, else -1.
ParamID FindParamByControlID(IParamBlock2* block, int controlId);

} // namespace Talvor::Plugins::Autodesk::Max
