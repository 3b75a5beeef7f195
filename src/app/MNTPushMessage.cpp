/*
 * Turns a received push payload into an alert and decides whether its link may be opened.
 * handleNotification builds the alert through alertForPayload and presents it on the top-most
 * controller; the link is judged by isStoreLink when OK is tapped, not when the alert is built.
 * Payload fields are read leniently, so a missing or mistyped one becomes empty text.
 */
#include "app/MNTPushMessage.hpp"

#include <algorithm>
#include <cctype>

#include "foundation/Log.hpp"
#include "foundation/Settings.hpp"
#include "model/MNTConstants.hpp"
#include "system/HttpClient.hpp"
#include "ui/AlertController.hpp"
#include "ui/Application.hpp"
#include "ui/ViewController.hpp"

namespace {

// Looking up a key throws on JSON that is not an object, hence the first test; a null alert
// therefore gives an empty title and body.
std::string textAt(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

bool MNTPushMessage::isStoreLink(const std::string& url) {
    if (lowered(url.substr(0, 8)) != "https://")
        return false;
    // Spaces, control characters and DEL are refused anywhere in the link, not just in the host.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; }))
        return false;
    size_t end = url.find_first_of("/?#", 8);
    std::string authority = lowered(url.substr(8, end == std::string::npos ? std::string::npos : end - 8));
    // Text before an @ is user info and the real host follows it, so a store-like name could stand
    // in front of another host.
    if (authority.empty() || authority.find('@') != std::string::npos)
        return false;
    std::string host = authority.substr(0, authority.find(':'));
    std::string store = lowered(foundation::Settings::shared().stringValue("store.webHost", "apps.montaro.invalid"));
    if (store.empty())
        return false;
    // The dot test keeps look-alikes out: for the store host "shop.test", "eu.shop.test" passes
    // while "myshop.test" fails, because a "y" precedes the suffix.
    return host == store || (host.size() > store.size() && host.compare(host.size() - store.size(), store.size(), store) == 0 &&
                             host[host.size() - store.size() - 1] == '.');
}

std::shared_ptr<ui::AlertController> MNTPushMessage::alertForPayload(const nlohmann::json& payload) {
    nlohmann::json alert;
    if (payload.is_object() && payload.contains("aps") && payload["aps"].is_object())
        alert = payload["aps"].value("alert", nlohmann::json());
    std::string link = textAt(payload, "url");
    auto controller = ui::AlertController::make(textAt(alert, "title"), textAt(alert, "body"));
    if (!link.empty())
        controller->addAction(ui::AlertAction::make(MNTConstants::getLocalizedString("Cancel"), ui::AlertActionStyle::Cancel));
    controller->addAction(ui::AlertAction::make(MNTConstants::getLocalizedString("OK"), ui::AlertActionStyle::Default, [link](const ui::AlertAction&) {
        if (link.empty())
            return;
        if (isStoreLink(link))
            ui::Application::shared().openURL(link);
        else
            foundation::logFormat("push: the link %s is not a store page; not opened", sys::redactedURL(link).c_str());
    }));
    return controller;
}

void MNTPushMessage::handleNotification(const nlohmann::json& payload) {
    auto alert = alertForPayload(payload);
    if (auto* top = ui::topMostViewController())
        top->presentViewController(alert, true);
}
