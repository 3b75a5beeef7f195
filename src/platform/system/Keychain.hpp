#pragma once
// Generic-password items kept by service and account. Statuses follow the platform's keychain
// codes so callers can tell a duplicate item from other failures.
//
// Stores: the desktop's Secret Service (libsecret) where one runs; an owner-only file store
// (0600 files in a 0700 folder) for items that are not secrets; an in-memory store with fault
// injection for tests. Secrets go only to the Secret Service, or live in memory for the session.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sys::keychain {

enum Status : int {
    kSuccess = 0,
    kUnimplemented = -4,
    kParam = -50,
    kIO = -36,
    kNotAvailable = -25291,
    kDuplicateItem = -25299,
    kItemNotFound = -25300,
    kInteractionNotAllowed = -25308,
    kDecode = -26275,
};

enum class Accessibility {
    WhenUnlocked = 1,
    AfterFirstUnlock = 2,
    AfterFirstUnlockThisDeviceOnly = 3,
};

struct Query {
    std::string service;
    std::string account;
};

class Store {
public:
    virtual ~Store() = default;
    // kDuplicateItem when an item with the service and account exists.
    virtual Status add(const Query& query, const std::string& data, Accessibility accessibility) = 0;
    // kItemNotFound when there is none.
    virtual Status update(const Query& query, const std::string& data) = 0;
    virtual Status read(const Query& query, std::string& data) = 0;
    virtual Status remove(const Query& query) = 0;
    virtual std::string name() const = 0;
};

using StorePtr = std::shared_ptr<Store>;

// The store for items that are not secrets: the Secret Service, else the file store.
StorePtr defaultStore();
// The store for secrets: the Secret Service, else a memory store for this session.
StorePtr secretStore();
// Replaces both (tests); nullptr goes back to the detected stores.
void setDefaultStores(StorePtr store);
// Replaces each on its own (tests that tell the two apart).
void setDefaultStores(StorePtr store, StorePtr secrets);

class MemoryStore final : public Store {
public:
    enum class Operation { Add = 1, Update = 2, Read = 3, Remove = 4 };
    Status add(const Query& query, const std::string& data, Accessibility accessibility) override;
    Status update(const Query& query, const std::string& data) override;
    Status read(const Query& query, std::string& data) override;
    Status remove(const Query& query) override;
    std::string name() const override { return "memory"; }

    // Every call of the operation fails with the status until cleared (kSuccess clears).
    void setFailure(Operation operation, Status status);
    // Writes raw data under the item, bypassing add (tests: corrupt or empty items).
    void put(const Query& query, const std::string& data);
    std::optional<std::string> peek(const Query& query) const;
    int callCount(Operation operation) const;
    std::optional<Accessibility> accessibility(const Query& query) const;

private:
    using Key = std::pair<std::string, std::string>;
    struct Item {
        std::string data;
        Accessibility accessibility { Accessibility::AfterFirstUnlock };
    };
    Status injected(Operation operation);
    mutable std::mutex m_mutex;
    std::map<Key, Item> m_items;
    std::map<Operation, Status> m_failures;
    std::map<Operation, int> m_calls;
};

// One JSON file per item, named by a digest of service and account, in a folder that only the
// user can enter. A folder that is a link, or owned by someone else, is refused.
class FileStore final : public Store {
public:
    explicit FileStore(std::string folder);
    Status add(const Query& query, const std::string& data, Accessibility accessibility) override;
    Status update(const Query& query, const std::string& data) override;
    Status read(const Query& query, std::string& data) override;
    Status remove(const Query& query) override;
    std::string name() const override { return "file"; }
    const std::string& folder() const { return m_folder; }
    std::string itemPath(const Query& query) const;

private:
    Status prepareFolder() const;
    Status write(const Query& query, const std::string& data, Accessibility accessibility);
    std::string m_folder;
    std::mutex m_mutex;
};

// The desktop Secret Service; nullptr when libsecret is missing or no service answers.
StorePtr makeSecretServiceStore();

}  // namespace sys::keychain
