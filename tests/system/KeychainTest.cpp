/*
 * Holds several keychain stores to one contract, then checks what is particular to each kind.
 * checkContract takes a store by reference and walks an item through missing, added, duplicate,
 * updated and removed, so it needs a store without that item and removes what it added. The file
 * store tests also look at the disk itself: modes, links and damaged content. The memory store
 * tests cover injected results and its use as the process-wide default.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "foundation/Files.hpp"
#include "support/TestSupport.hpp"
#include "system/Keychain.hpp"

using namespace sys::keychain;

namespace {

const Query kItem { "com.example.service", "account-1" };

// The same contract for every store that runs here.
void checkContract(Store& store) {
    std::string data;
    EXPECT_EQ(store.read(kItem, data), kItemNotFound);
    EXPECT_EQ(store.update(kItem, "x"), kItemNotFound);
    EXPECT_EQ(store.remove(kItem), kItemNotFound);
    // The explicit length of 6 keeps the zero byte and "bin"; built from the bare literal, the
    // string would end after "v1".
    EXPECT_EQ(store.add(kItem, std::string("v1\0bin", 6), Accessibility::AfterFirstUnlock), kSuccess);
    EXPECT_EQ(store.add(kItem, "v2", Accessibility::AfterFirstUnlock), kDuplicateItem);
    ASSERT_EQ(store.read(kItem, data), kSuccess);
    // The refused second add must not have touched the value, so the first one is still read back.
    EXPECT_EQ(data, std::string("v1\0bin", 6));
    EXPECT_EQ(store.update(kItem, "v3"), kSuccess);
    ASSERT_EQ(store.read(kItem, data), kSuccess);
    EXPECT_EQ(data, "v3");
    // Service and account both name the item.
    EXPECT_EQ(store.read({ kItem.service, "other" }, data), kItemNotFound);
    EXPECT_EQ(store.read({ "other", kItem.account }, data), kItemNotFound);
    // An empty value is a stored item, not a missing one: reading it succeeds and yields "".
    EXPECT_EQ(store.add({ kItem.service, "other" }, "", Accessibility::WhenUnlocked), kSuccess);
    ASSERT_EQ(store.read({ kItem.service, "other" }, data), kSuccess);
    EXPECT_EQ(data, "");
    EXPECT_EQ(store.remove(kItem), kSuccess);
    EXPECT_EQ(store.read(kItem, data), kItemNotFound);
    EXPECT_EQ(store.remove({ kItem.service, "other" }), kSuccess);
}

// Uses lstat, so a link would report its own mode and not that of its target. If the call fails,
// the zeroed struct gives 0, which matches neither mode expected below.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 0777;
}

}  // namespace

TEST(Keychain, MemoryStoreKeepsTheContract) {
    MemoryStore store;
    checkContract(store);
}

TEST(Keychain, FileStoreKeepsTheContractInAnOwnerOnlyFolder) {
    testsupport::TempDir dir;
    FileStore store(dir.file("keys"));
    checkContract(store);
    // The contract run removed its own items, so this add leaves exactly one file for the listing
    // below to count.
    ASSERT_EQ(store.add(kItem, "secret-ish", Accessibility::AfterFirstUnlock), kSuccess);
    EXPECT_EQ(modeOf(store.folder()), 0700u);
    EXPECT_EQ(modeOf(store.itemPath(kItem)), 0600u);
    auto names = foundation::files::listDirectory(store.folder());
    ASSERT_TRUE(names.ok());
    EXPECT_EQ(names->size(), 1u);  // no temporary files left behind
    // A second store on the same folder (a later launch) reads the item.
    FileStore later(store.folder());
    std::string data;
    ASSERT_EQ(later.read(kItem, data), kSuccess);
    EXPECT_EQ(data, "secret-ish");
}

TEST(Keychain, FileStoreTightensALooseFolderAndRefusesALink) {
    testsupport::TempDir dir;
    std::string folder = dir.file("keys");
    // The folder exists before the store sees it, with a mode wider than the owner alone, so 0700
    // afterwards has to come from the store.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    FileStore store(folder);
    EXPECT_EQ(store.add(kItem, "v", Accessibility::AfterFirstUnlock), kSuccess);
    EXPECT_EQ(modeOf(folder), 0700u);

    std::string link = dir.file("linked");
    ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
    FileStore linked(link);
    std::string data;
    // The link leads to a working folder that does hold kItem, so kIO comes from the link itself
    // and not from a missing item.
    EXPECT_EQ(linked.read(kItem, data), kIO);
    EXPECT_EQ(linked.add({ "a", "b" }, "v", Accessibility::AfterFirstUnlock), kIO);
}

TEST(Keychain, FileStoreReportsABrokenItem) {
    testsupport::TempDir dir;
    FileStore store(dir.file("keys"));
    ASSERT_EQ(store.add(kItem, "v", Accessibility::AfterFirstUnlock), kSuccess);
    // The file stays in place but no longer parses, which is why the read gives kDecode and not
    // kItemNotFound.
    std::ofstream(store.itemPath(kItem), std::ios::trunc) << "{not json";
    std::string data;
    EXPECT_EQ(store.read(kItem, data), kDecode);
    // It can still be replaced through update.
    EXPECT_EQ(store.update(kItem, "fresh"), kSuccess);
    ASSERT_EQ(store.read(kItem, data), kSuccess);
    EXPECT_EQ(data, "fresh");
}

TEST(Keychain, MemoryStoreInjectsFaultsPerOperation) {
    MemoryStore store;
    store.setFailure(MemoryStore::Operation::Add, kInteractionNotAllowed);
    EXPECT_EQ(store.add(kItem, "v", Accessibility::AfterFirstUnlock), kInteractionNotAllowed);
    // Setting kSuccess for an operation lifts its fault again.
    store.setFailure(MemoryStore::Operation::Add, kSuccess);
    EXPECT_EQ(store.add(kItem, "v", Accessibility::AfterFirstUnlock), kSuccess);
    store.setFailure(MemoryStore::Operation::Read, kIO);
    std::string data;
    EXPECT_EQ(store.read(kItem, data), kIO);
    EXPECT_EQ(store.callCount(MemoryStore::Operation::Read), 1);
    // Refused calls count as well: one add failed and one succeeded, which makes two.
    EXPECT_EQ(store.callCount(MemoryStore::Operation::Add), 2);
}

TEST(Keychain, DefaultStoresCanBeReplaced) {
    auto memory = std::make_shared<MemoryStore>();
    setDefaultStores(memory);
    EXPECT_EQ(defaultStore(), memory);
    EXPECT_EQ(secretStore(), memory);
    // Null brings the built-in stores back; without it, later tests in this process would keep
    // using the memory store.
    setDefaultStores(nullptr);
    EXPECT_NE(defaultStore(), memory);
    // Secrets never fall back to the file store.
    EXPECT_NE(secretStore()->name(), "file");
}

TEST(Keychain, SecretServiceKeepsTheContractWhereOneRuns) {
    auto service = makeSecretServiceStore();
    if (!service)
        GTEST_SKIP() << "no Secret Service on this desktop";
    (void)service->remove(kItem);
    // The contract starts by expecting kItemNotFound. A desktop service can still hold the item
    // from an earlier run, hence the removal first, whose result does not matter.
    checkContract(*service);
}
