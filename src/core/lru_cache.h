#pragma once
// A map bounded by a budget: each entry is charged a cost when stored, and the least
// recently used entries go first once the charges pass the budget. Finding an entry makes
// it the most recently used without allocating, so a warm cache costs one hash lookup.
#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

template <class Key, class Value, class Hash = std::hash<Key>>
class LruCache {
public:
    explicit LruCache(std::size_t budget) : budget_(budget) {}

    // The entry of `key`, now the most recently used; null when there is none. The pointer
    // holds until the next Insert or Clear.
    Value* Find(const Key& key) {
        const auto found = index_.find(key);
        if (found == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, found->second);
        return &found->second->value;
    }

    // Stores `value` under `key` (replacing an entry there) as the most recently used, then
    // evicts the least recently used others until the charges fit the budget again; the
    // new entry always stays, however much it costs.
    Value& Insert(const Key& key, Value value, std::size_t cost) {
        if (const auto found = index_.find(key); found != index_.end()) Erase(found);
        order_.push_front(Entry{key, std::move(value), cost});
        index_.emplace(key, order_.begin());
        charged_ += cost;
        while (charged_ > budget_ && order_.size() > 1) Erase(index_.find(order_.back().key));
        return order_.front().value;
    }

    void Clear() {
        index_.clear();
        order_.clear();
        charged_ = 0;
    }

    std::size_t Size() const { return order_.size(); }

private:
    struct Entry {
        Key key;
        Value value;
        std::size_t cost;
    };
    using Order = std::list<Entry>;

    void Erase(typename std::unordered_map<Key, typename Order::iterator, Hash>::iterator at) {
        charged_ -= at->second->cost;
        order_.erase(at->second);
        index_.erase(at);
    }

    std::size_t budget_;
    std::size_t charged_ = 0;
    Order order_;  // most recently used first
    std::unordered_map<Key, typename Order::iterator, Hash> index_;
};

// Mixes one more field into a hash (for the keys of these caches).
inline std::size_t HashCombine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}
