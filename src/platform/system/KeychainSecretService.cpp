// The keychain on the desktop's Secret Service. Items are stored under our own schema with the
// service and account as attributes; the secret is the item's data, stored as bytes.
#include "system/Keychain.hpp"

#ifdef MONTARO_HAVE_LIBSECRET

#include <libsecret/secret.h>

#include <cstdlib>
#include <string>

namespace sys::keychain {
namespace {

// The schema is a static that lives for the whole run, so the pointer handed to libsecret stays
// valid after this returns. With SECRET_SCHEMA_NONE the schema name takes part in matching, so an
// item stored under another schema with the same service and account is not found. The entry with
// a null name ends the attribute list.
const SecretSchema* schema() {
    static const SecretSchema s = {
        "org.montaro.keychain.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
    };
    return &s;
}

// Takes ownership of the error and frees it, so a caller must not touch it afterwards. Any bus
// error gives kNotAvailable; whatever has no case of its own, a null error included, gives kIO.
// The domain is compared before the code because GLib error codes are only unique within their
// domain.
Status statusForError(GError* error) {
    Status s = kIO;
    if (error && error->domain == G_DBUS_ERROR)
        s = kNotAvailable;
    else if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        s = kInteractionNotAllowed;
    if (error)
        g_error_free(error);
    return s;
}

// True when a Secret Service owns or can be started on the session bus. Checked with a short
// time-out so that a desktop without one never stalls the app.
bool serviceRuns() {
    // GIO can also reach the bus through the socket in the runtime folder, so a missing address
    // alone does not rule it out.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS))
            return false;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (error)
            g_error_free(error);
        return false;
    }
    bool found = false;
    // NameHasOwner tells only whether the service runs at this moment; the second call below
    // covers one the bus could start. The limit of 1000 is in milliseconds.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
    if (reply) {
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        found = owned;
        g_variant_unref(reply);
    } else if (error) {
        // The next call is given the same variable, and GLib wants it to be null on entry.
        g_error_free(error);
        error = nullptr;
    }
    if (!found) {
        reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListActivatableNames",
                                            nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
        if (reply) {
            GVariantIter* names = nullptr;
            const gchar* name = nullptr;
            g_variant_get(reply, "(as)", &names);
            // With "&s" each name points into the reply instead of being a copy, so the reply is
            // released only after the loop.
            while (g_variant_iter_next(names, "&s", &name))
                if (g_strcmp0(name, "org.freedesktop.secrets") == 0)
                    found = true;
            g_variant_iter_free(names);
            g_variant_unref(reply);
        } else if (error) {
            g_error_free(error);
        }
    }
    g_object_unref(bus);
    return found;
}

class SecretServiceStore final : public Store {
public:
    // Storing under attributes that already exist replaces the item, so the read comes first to
    // turn that case into kDuplicateItem. kItemNotFound is the one answer that lets the store go
    // ahead; a locked keyring, for example, is reported as it is.
    Status add(const Query& query, const std::string& data, Accessibility) override {
        std::string existing;
        Status s = read(query, existing);
        if (s == kSuccess)
            return kDuplicateItem;
        if (s != kItemNotFound)
            return s;
        return store(query, data);
    }
    // The mirror of add: the item must already exist, otherwise the status of the read is returned
    // and nothing is created.
    Status update(const Query& query, const std::string& data) override {
        std::string existing;
        Status s = read(query, existing);
        if (s != kSuccess)
            return s;
        return store(query, data);
    }
    Status read(const Query& query, std::string& data) override {
        GError* error = nullptr;
        // The attributes are name and value pairs ended by a null pointer. A null result without
        // an error means that no item matched, which is why the error is tested first.
        SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", query.service.c_str(), "account",
                                                                query.account.c_str(), nullptr);
        if (error)
            return statusForError(error);
        if (!value)
            return kItemNotFound;
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        // The bytes belong to the value, so they are copied before it is released. Passing the
        // length keeps zero bytes inside the secret.
        data.assign(bytes ? bytes : "", bytes ? length : 0);
        secret_value_unref(value);
        return kSuccess;
    }
    Status remove(const Query& query) override {
        GError* error = nullptr;
        gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", query.service.c_str(), "account",
                                                      query.account.c_str(), nullptr);
        if (error)
            return statusForError(error);
        return removed ? kSuccess : kItemNotFound;
    }
    std::string name() const override { return "secret-service"; }

private:
    Status store(const Query& query, const std::string& data) {
        GError* error = nullptr;
        // The explicit length lets the data hold zero bytes. The value is released after the store
        // call whether that worked or not.
        SecretValue* value = secret_value_new(data.data(), static_cast<gssize>(data.size()), "application/octet-stream");
        // Service "sync" and account "main" give the label "sync (main)". It is for display;
        // lookups go by the attributes.
        std::string label = query.service + " (" + query.account + ")";
        gboolean ok = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error, "service",
                                                        query.service.c_str(), "account", query.account.c_str(), nullptr);
        secret_value_unref(value);
        if (error)
            return statusForError(error);
        return ok ? kSuccess : kIO;
    }
};

}  // namespace

// Null means that this store cannot be used on this desktop. The check is made only here, so a
// service that goes away later shows up as an error status from the methods.
StorePtr makeSecretServiceStore() {
    if (!serviceRuns())
        return nullptr;
    return std::make_shared<SecretServiceStore>();
}

}  // namespace sys::keychain

#else

namespace sys::keychain {
StorePtr makeSecretServiceStore() { return nullptr; }
}  // namespace sys::keychain

#endif
