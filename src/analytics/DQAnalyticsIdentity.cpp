// The anonymous install identifier, the install facts and the launch counter.
#include <limits>

#include "analytics/DQAnalytics.hpp"
#include "foundation/Utf8.hpp"

// Supplies the install's facts, its launch count and an anonymous identifier that stays the same
// between launches. The identifier is looked up in the keychain first; a new one is stored there,
// and the user defaults serve when the keychain refuses it.
std::optional<std::string> InfoHelper::idfv() const { return m_environment.identifierForVendor(); }

std::optional<std::string> InfoHelper::appVersion() const { return m_environment.infoString("CFBundleShortVersionString"); }

void NumberLaunches::increment() {
    int64_t count = m_defaults->integer(key).value_or(0);
    if (count < std::numeric_limits<int64_t>::max())
        ++count;
    m_defaults->setInteger(key, count);
}

std::optional<std::string> DQAnalytics::readStoredAnonymousID() {
    auto& store = m_environment.keychain;
    if (!store)
        return std::nullopt;
    std::string data;
    if (store->read({ kKeychainService, kKeychainAccount }, data) != sys::keychain::kSuccess)
        return std::nullopt;
    // Empty or non-UTF-8 data counts as missing, so anonymousID makes a new identifier.
    if (data.empty() || !foundation::utf8::isValid(data))
        return std::nullopt;
    return data;
}

bool DQAnalytics::storeAnonymousID(const std::string& identifier) {
    auto& store = m_environment.keychain;
    if (!store)
        return false;
    const sys::keychain::Query query { kKeychainService, kKeychainAccount };
    auto status = store->add(query, identifier, sys::keychain::Accessibility::AfterFirstUnlock);
    // An item may exist although reading gave none, for example an empty one; it is then
    // overwritten.
    if (status == sys::keychain::kDuplicateItem)
        return store->update(query, identifier) == sys::keychain::kSuccess;
    return status == sys::keychain::kSuccess;
}

std::string DQAnalytics::anonymousID() {
    if (auto stored = readStoredAnonymousID())
        return *stored;
    std::string fresh = sys::device::makeUUID();
    if (storeAnonymousID(fresh))
        return fresh;
    // An identifier kept here earlier wins over the fresh one; otherwise each launch without a
    // working keychain would look like a new install.
    if (auto fallback = m_environment.defaults->string(kAnonUUIDDefaultsKey))
        return *fallback;
    m_environment.defaults->setString(kAnonUUIDDefaultsKey, fresh);
    return fresh;
}
