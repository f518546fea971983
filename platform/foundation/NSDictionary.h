// An immutable dictionary from text keys to objects (a drawable layer's properties).
#pragma once

#include "platform/foundation/NSObject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class NSDictionary : public NSObject {
public:
    // The phone's dictionaryWithObjects:forKeys:, objects first. The lists must be equally long and
    // hold no null object (ArgumentException, ArgumentNullException); a repeated key keeps the last object.
    static std::shared_ptr<NSDictionary>
    DictionaryWithObjects(const std::vector<std::shared_ptr<NSObject>>& objects,
                          const std::vector<std::string>& keys);

    std::size_t Count() const { return entries.size(); }
    // The object of `key`, or null.
    std::shared_ptr<NSObject> ObjectForKey(const std::string& key) const;
    // The object of `key` as a `T`; null when absent or of another type.
    template <typename T> std::shared_ptr<T> ObjectForKeyAs(const std::string& key) const {
        return std::dynamic_pointer_cast<T>(ObjectForKey(key));
    }
    std::vector<std::string> AllKeys() const;

private:
    std::map<std::string, std::shared_ptr<NSObject>> entries;
};

} // namespace platform
