#pragma once
#include "core/memory/LabelledAllocator.h"
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

// The nodes of entries taken out of a std::multimap, kept (up to a limit) to
// hold entries put in later: a multimap whose entries come and go every frame
// then allocates nothing once it has its nodes. The maps one keeper serves
// must have equal allocators (a node goes back only into a map whose
// allocator could have made it); label is the keeper's own memory.
template<class Map>
class KeptMapNodes
{
public:
    KeptMapNodes(MemLabelIdentifier label, size_t most) : m_Nodes(LabelledAllocator<Node>(label)), m_Most(most)
    {
        m_Nodes.reserve(most);
    }

    // Inserts as Map::insert of the value would: in a multimap, after the
    // entries of an equal key.
    typename Map::iterator Insert(Map& map, const typename Map::key_type& key, const typename Map::mapped_type& value)
    {
        if (m_Nodes.empty())
            return map.insert(typename Map::value_type(key, value));
        Node node = std::move(m_Nodes.back());
        m_Nodes.pop_back();
        node.key() = key;
        node.mapped() = value;
        return map.insert(std::move(node));
    }

    // Erases the entry; answers the entry after it.
    typename Map::iterator Erase(Map& map, typename Map::iterator entry)
    {
        const typename Map::iterator next = std::next(entry);
        Node node = map.extract(entry);
        if (m_Nodes.size() < m_Most)
            m_Nodes.push_back(std::move(node));
        return next;
    }

    size_t GetKeptCount() const { return m_Nodes.size(); }

private:
    typedef typename Map::node_type Node;
    std::vector<Node, LabelledAllocator<Node>> m_Nodes;
    size_t m_Most;
};
