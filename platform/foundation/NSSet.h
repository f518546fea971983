// An unordered set of objects as the phone hands them over (the touches of one touch callback): each
// member once, compared by identity, enumerated in the order the members were added.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace platform {

template <typename T> class NSSet {
public:
    NSSet() = default;
    NSSet(std::initializer_list<std::shared_ptr<T>> members) {
        for (const auto& member : members) {
            Add(member);
        }
    }

    // Null and members already present are ignored.
    void Add(const std::shared_ptr<T>& member) {
        if (member && !Contains(member)) {
            members.push_back(member);
        }
    }
    bool Contains(const std::shared_ptr<T>& member) const {
        return std::find(members.begin(), members.end(), member) != members.end();
    }
    std::size_t Count() const { return members.size(); }
    bool Empty() const { return members.empty(); }
    // Some member, or null for an empty set.
    std::shared_ptr<T> AnyObject() const { return members.empty() ? nullptr : members.front(); }
    const std::vector<std::shared_ptr<T>>& AllObjects() const { return members; }

    auto begin() const { return members.begin(); }
    auto end() const { return members.end(); }

private:
    std::vector<std::shared_ptr<T>> members;
};

} // namespace platform
