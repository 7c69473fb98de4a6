#pragma once
// Two doubly linked lists of indices into a site-info list, the resting and the visible infos of a
// sweep along an edge, whose nodes live in one pool: a node keeps its identity when it moves from one
// list to the other, and a move allocates nothing. Nodes are numbered 0 .. count - 1 in the order of
// the indices given at construction.

#include <cstdint>
#include <limits>
#include <vector>

namespace Talvor::Geometry::VoronoiOnMesh
{

class SiteInfoIndexLists
{
public:
    using Node = std::uint32_t;
    enum ListId : std::uint8_t
    {
        Resting = 0,
        Visible = 1
    };

    // Every index, in order, in the resting list; the visible list is empty.
    explicit SiteInfoIndexLists(const std::vector<std::uint32_t>& indices) { Reset(indices); }
    SiteInfoIndexLists() = default;

    // As constructed from the indices; the storage is reused.
    void Reset(const std::vector<std::uint32_t>& indices)
    {
        index_.assign(indices.begin(), indices.end());
        previous_.resize(indices.size());
        next_.resize(indices.size());
        owner_.assign(indices.size(), Resting);
        for (Node node = 0; node < index_.size(); ++node)
        {
            previous_[node] = node == 0 ? None : node - 1;
            next_[node] = node + 1 == index_.size() ? None : node + 1;
        }
        first_[Resting] = index_.empty() ? None : 0;
        last_[Resting] = index_.empty() ? None : static_cast<Node>(index_.size() - 1);
        size_[Resting] = index_.size();
        first_[Visible] = None;
        last_[Visible] = None;
        size_[Visible] = 0;
    }

    std::uint32_t GetIndex(Node node) const { return index_[node]; }
    std::size_t GetSize(ListId list) const { return size_[list]; }
    bool IsEmpty(ListId list) const { return size_[list] == 0; }

    // Takes the node (below the node count) out of whichever list holds it and appends it to list.
    void MoveToBack(Node node, ListId list)
    {
        const ListId from = owner_[node];
        const Node before = previous_[node];
        const Node after = next_[node];
        (before == None ? first_[from] : next_[before]) = after;
        (after == None ? last_[from] : previous_[after]) = before;
        --size_[from];

        previous_[node] = last_[list];
        next_[node] = None;
        (last_[list] == None ? first_[list] : next_[last_[list]]) = node;
        last_[list] = node;
        owner_[node] = list;
        ++size_[list];
    }

    // The indices of the list in list order, replacing the vector's contents.
    void CopyIndices(ListId list, std::vector<std::uint32_t>& indices) const
    {
        indices.clear();
        for (Node node = first_[list]; node != None; node = next_[node])
            indices.push_back(index_[node]);
    }

    // Calls visit(node) for the nodes of the list in list order.
    template <typename F>
    void ForEachNode(ListId list, F visit) const
    {
        for (Node node = first_[list]; node != None; node = next_[node])
            visit(node);
    }

private:
    static constexpr Node None = std::numeric_limits<Node>::max();

    std::vector<std::uint32_t> index_;
    std::vector<Node> previous_;
    std::vector<Node> next_;
    std::vector<ListId> owner_;
    Node first_[2] = {None, None};
    Node last_[2] = {None, None};
    std::size_t size_[2] = {0, 0};
};

} // namespace Talvor::Geometry::VoronoiOnMesh
