#pragma once
// A received push message shown as an alert: its title and body, "OK", and "Cancel" when it
// carries a link. "OK" opens the link only when it is https on the store's web host
// ("store.webHost") or a subdomain of it. A desktop has no push service: the app's delegate
// reaches this only from tests or a future service. Main thread only.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace ui {
class AlertController;
}

class MNTPushMessage {
public:
    // The alert for the payload ({"aps": {"alert": {"title", "body"}}, "url"}).
    static std::shared_ptr<ui::AlertController> alertForPayload(const nlohmann::json& payload);
    // https, no user info, and the host is the store's web host or one of its subdomains.
    static bool isStoreLink(const std::string& url);
    // Builds the alert and presents it from the top-most screen.
    static void handleNotification(const nlohmann::json& payload);
};
