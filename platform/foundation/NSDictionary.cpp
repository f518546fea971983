// Dictionary construction with the checks the phone makes (it throws on unequal lists and nil objects).
#include "platform/foundation/NSDictionary.h"

#include "platform/system/Errors.h"

namespace platform {

std::shared_ptr<NSDictionary>
NSDictionary::DictionaryWithObjects(const std::vector<std::shared_ptr<NSObject>>& objects,
                                    const std::vector<std::string>& keys) {
    // The lengths are checked before anything is built.
    if (objects.size() != keys.size()) {
        throw ArgumentException("NSDictionary: " + std::to_string(objects.size()) + " objects for " +
                                    std::to_string(keys.size()) + " keys",
                                "keys");
    }
    auto dictionary = std::make_shared<NSDictionary>();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // One null entry refuses the whole call, and the partly filled dictionary is discarded.
        if (!objects[i]) {
            throw ArgumentNullException("objects",
                                        "NSDictionary: the object for key '" + keys[i] + "' is null");
        }
        // Assignment replaces an earlier object under the same key, so the last one wins.
        dictionary->entries[keys[i]] = objects[i];
    }
    return dictionary;
}

std::shared_ptr<NSObject> NSDictionary::ObjectForKey(const std::string& key) const {
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : it->second;
}

// Keys come out in the map's order, sorted ascending by std::string comparison, not in insertion
// order.
std::vector<std::string> NSDictionary::AllKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : entries) {
        keys.push_back(entry.first);
    }
    return keys;
}

} // namespace platform
