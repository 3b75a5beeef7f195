#pragma once
// Common base of the model classes. It carries no state; it lets an object hand out shared
// references to itself (asynchronous work keeps its clip alive through them).
#include <memory>

// Passed to the constructors that rebuild an object from an archive: no defaults are applied and
// no identifier is made, so every field whose key is absent stays zero or none.
struct MNTDecoding {};

class MNTBaseObject : public std::enable_shared_from_this<MNTBaseObject> {
public:
    virtual ~MNTBaseObject() = default;

protected:
    MNTBaseObject() = default;
    MNTBaseObject(const MNTBaseObject&) = delete;
    MNTBaseObject& operator=(const MNTBaseObject&) = delete;

    // shared_from_this() cast to the caller's class; empty when no shared_ptr owns the object.
    template <class T>
    std::shared_ptr<T> sharedAs() {
        auto self = weak_from_this().lock();
        return std::dynamic_pointer_cast<T>(self);
    }
};
