#pragma once
#include "core/memory/LabelledAllocator.h"
#include <functional>
#include <map>
#include <vector>

// Containers of the device code under a memory label.
template<class T>
using LabelledVector = std::vector<T, LabelledAllocator<T>>;

template<class Key, class Value, class Less = std::less<Key>>
using LabelledMap = std::map<Key, Value, Less, LabelledAllocator<std::pair<const Key, Value>>>;
