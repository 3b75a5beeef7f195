// Ad attribution: the token task with its attempt window and back-off, the device attribution
// for an acknowledged token, the did-become-active and foreground handlers, and the legacy
// attribution report.
#include <cmath>
#include <condition_variable>

#include "analytics/DQAnalytics.hpp"
#include "foundation/Format.hpp"

namespace {

// Sends the ad token to the analytics host and, once it is acknowledged, the attribution record
// fetched for it. The app's notification handlers start at most one live run at a time; it loops
// over fetch, post and back-off until the host answers, the limits are reached or it is cancelled.
// Attempt counts, window starts and acknowledgements live in the user defaults, so a later run
// continues where an earlier one stopped. The legacy report takes over when the token service is
// unavailable, or when the limits are reached with no acknowledgement stored.
constexpr const char* kTokenAttempt = "DQAdTokenAttempt";
constexpr const char* kTokenWindowStart = "DQAdTokenWindowStart";
constexpr const char* kTokenLast = "DQAdTokenLast";
constexpr const char* kTokenAck = "DQAdTokenAck";
constexpr const char* kTrackingStatus = "DQAdTrackingStatus";
constexpr const char* kLegacyAck = "DQAdTokenLegacyAck";
constexpr const char* kLegacyAttempt = "DQAdTokenLegacyAttempt";

constexpr int64_t kMaxTokenAttempts = 100;
constexpr double kTokenWindowSeconds = 2'592'000;  // 30 days
constexpr double kDeviceWindowSeconds = 86'400;
constexpr double kRetryCapSeconds = 21'600;
constexpr double kLegacyOnlyCapSeconds = 86'400;

}  // namespace

// Makes a token usable as the tail of a defaults key: "a/b+c==" becomes "a_b-c".
std::string DQAnalytics::tokenKeyPart(const std::string& token) {
    std::string out;
    out.reserve(token.size());
    for (char c : token) {
        if (c == '/')
            out += '_';
        else if (c == '+')
            out += '-';
        else if (c != '=')
            out += c;
    }
    return out;
}

double DQAnalytics::backoffSeconds(int64_t failures, double capSeconds) {
    // Answers large counts before the cast to int below; 2^62 is far above the caps used here.
    // Negative counts are treated as 0 and give 1 second.
    if (failures >= 62)
        return capSeconds;
    return std::min(std::ldexp(1.0, static_cast<int>(std::max<int64_t>(failures, 0))), capSeconds);
}

DQJSONObject DQAnalytics::deviceFields() {
    DQJSONObject fields = DQJSONObject::object();
    fields["idfv"] = m_info.idfv().value_or("");
    fields["app_version"] = m_info.appVersion().value_or("");
    fields["os_version"] = m_environment.systemVersion;
    fields["device_model"] = m_environment.deviceModel;
    return fields;
}

// ---- Starting runs -------------------------------------------------------------------------

void DQAnalytics::startAdTokenTask(bool force) {
    // The lock covers both the check and the spawn, so two callers cannot each start a run. A call
    // made during a live run is dropped, its force flag included.
    std::lock_guard lock(m_adTokenMutex);
    if (m_adTokenTask && !m_adTokenTask->isCancelled() && !m_adTokenTask->isFinished())
        return;
    uint64_t generation = ++m_adTokenGeneration;
    // The closure holds the client weakly, so a task that has not begun does not keep the client
    // alive. A run that ends quickly waits for this mutex in clearAdTokenTask, so its reset comes
    // after the assignment.
    std::weak_ptr<DQAnalytics> weak = weak_from_this();
    m_adTokenTask = m_tasks.spawn([weak, force, generation](const sys::Cancellation& cancellation) {
        auto self = weak.lock();
        if (!self)
            return;
        self->runAdTokenTask(force, cancellation);
        self->clearAdTokenTask(generation);
    });
}

void DQAnalytics::clearAdTokenTask(uint64_t generation) {
    std::lock_guard lock(m_adTokenMutex);
    // Only the run's own handle: a newer run may have taken the slot after a cancel.
    if (m_adTokenGeneration == generation)
        m_adTokenTask.reset();
}

bool DQAnalytics::isAdTokenTaskRunning() const {
    std::lock_guard lock(m_adTokenMutex);
    // A cancelled run that has not ended still counts as running here, while startAdTokenTask
    // already lets a new one take its place.
    return m_adTokenTask && !m_adTokenTask->isFinished();
}

bool DQAnalytics::waitForAdTokenTask(double timeoutSeconds) {
    sys::TaskHandlePtr task;
    {
        // Only the handle is copied under the lock. Waiting with the lock held would block the run
        // in clearAdTokenTask, and it could not end before the timeout.
        std::lock_guard lock(m_adTokenMutex);
        task = m_adTokenTask;
    }
    return !task || task->wait(timeoutSeconds);
}

void DQAnalytics::applicationWillEnterForegroundNotification() { startAdTokenTask(false); }

void DQAnalytics::applicationDidBecomeActiveNotification() {
    auto& tracking = m_environment.tracking;
    if (!tracking->isAvailable()) {
        startAdTokenTask(false);
        return;
    }
    long current = tracking->status();
    auto stored = m_environment.defaults->integer(kTrackingStatus);
    bool changed = false;
    // The first status seen is only a baseline and forces nothing. Later a stored 0 and a current
    // 3 count as a change, and the forced run sends even an acknowledged token again.
    if (!stored) {
        m_environment.defaults->setInteger(kTrackingStatus, current);
    } else if (*stored != current) {
        m_environment.defaults->setInteger(kTrackingStatus, current);
        changed = true;
    }
    startAdTokenTask(changed);
}

// ---- Token run -----------------------------------------------------------------------------

void DQAnalytics::runAdTokenTask(bool force, const sys::Cancellation& cancellation) {
    auto& defaults = *m_environment.defaults;
    auto& clock = *m_environment.clock;
    if (!m_environment.adServices->isAvailable()) {
        // Without the token service the legacy report is the whole run, and its back-off may grow
        // to a day instead of six hours.
        reportLegacyAttribution(force, kLegacyAck, kLegacyAttempt, kLegacyOnlyCapSeconds, cancellation);
        return;
    }
    // A cancelled run stops where it is; the attempt it was making is not counted.
    while (!cancellation.isCancelled()) {
        // Count and window are read again on each pass, because the failure branches below store
        // the new count and then continue.
        int64_t attempts = defaults.integer(kTokenAttempt).value_or(0);
        double windowStart = defaults.real(kTokenWindowStart).value_or(0);
        if (windowStart <= 0) {
            windowStart = clock.now();
            defaults.setReal(kTokenWindowStart, windowStart);
        }
        double elapsed = clock.now() - windowStart;
        // The check comes before the attempt: with 99 failures stored one more is made, and if it
        // fails the next pass stops at 100.
        if (attempts >= kMaxTokenAttempts || elapsed > kTokenWindowSeconds) {
            log(foundation::format("AAAttribution token fetch abandoned after %lld attempts over %lld seconds", static_cast<long long>(attempts),
                                   static_cast<long long>(elapsed)));
            break;
        }
        auto token = m_environment.adServices->attributionToken();
        if (!token.ok()) {
            log("AAAttribution.attributionToken() failed: " + token.error().message);
            defaults.setInteger(kTokenAttempt, attempts + 1);
            // The first failure waits 2 seconds, the third 8; the fifteenth would wait 32768 and
            // is capped at 21600. Cancellation is passed in so that shutdown need not sit out the
            // delay.
            clock.sleep(backoffSeconds(attempts + 1, kRetryCapSeconds), &cancellation);
            continue;
        }
        auto last = defaults.string(kTokenLast);
        // The same token, already acknowledged, is sent again only when forced. The break leads to
        // the acknowledgement check after the loop, which ends the run.
        if (last && defaults.boolean(kTokenAck) && *last == *token && !force)
            break;
        DQJSONObject body = deviceFields();
        body["token"] = *token;
        if (auto details = cachedADClientAttribution(&cancellation))
            body["attribution_data"] = *details;
        // The attribution fetch may have been cut short by the cancellation, so nothing is posted
        // from here.
        if (cancellation.isCancelled())
            return;
        auto response = postAnalyticsRequest("/adtoken", "POST", body, &cancellation);
        if (!response) {
            if (cancellation.isCancelled())
                return;
            defaults.setInteger(kTokenAttempt, attempts + 1);
            clock.sleep(backoffSeconds(attempts + 1, kRetryCapSeconds), &cancellation);
            continue;
        }
        // The acknowledgement is stored before the device stage, so cancelling that long stage
        // does not cause this token to be posted again. Removing the window start lets the next
        // token run open a new 30-day window.
        defaults.setString(kTokenLast, *token);
        defaults.setBool(kTokenAck, true);
        defaults.setInteger(kTokenAttempt, 0);
        defaults.removeObject(kTokenWindowStart);
        runDeviceAttribution(*token, cancellation);
        return;
    }
    // Any stored acknowledgement, even one for an earlier token, keeps the legacy report from
    // running here.
    if (cancellation.isCancelled() || defaults.boolean(kTokenAck))
        return;
    reportLegacyAttribution(force, kLegacyAck, kLegacyAttempt, kRetryCapSeconds, cancellation);
}

void DQAnalytics::runDeviceAttribution(const std::string& token, const sys::Cancellation& cancellation) {
    auto& defaults = *m_environment.defaults;
    auto& clock = *m_environment.clock;
    const std::string part = tokenKeyPart(token);
    const std::string attemptKey = "DQAdDeviceAttempt_" + part;
    const std::string windowKey = "DQAdDeviceWindowStart_" + part;
    // Both keys carry the token, so each token has its own count and its own one-day window, which
    // go on after a restart.
    int64_t attempts = defaults.integer(attemptKey).value_or(0);
    double windowStart = defaults.real(windowKey).value_or(0);
    if (windowStart <= 0) {
        windowStart = clock.now();
        defaults.setReal(windowKey, windowStart);
    }
    while (!cancellation.isCancelled()) {
        // The window is what ends the retries; there is no attempt limit. If requests took no
        // time, the delays would add up to 75966 seconds after 16 failures and 97566 after 17, so
        // a fresh window allows about 17 fetches.
        if (clock.now() - windowStart > kDeviceWindowSeconds) {
            defaults.removeObject(attemptKey);
            defaults.removeObject(windowKey);
            return;
        }
        auto record = fetchAdServicesAttribution(token, &cancellation);
        if (cancellation.isCancelled())
            return;  // the keys stay for a later acknowledgement of the same token
        if (record) {
            DQJSONObject body = deviceFields();
            body["token"] = token;
            body["attribution_data"] = *record;
            (void)postAnalyticsRequest("/adtoken", "POST", body, &cancellation);
            // The keys are removed whatever the post returned: the record is posted once and its
            // result is not looked at.
            defaults.removeObject(attemptKey);
            defaults.removeObject(windowKey);
            return;
        }
        ++attempts;
        defaults.setInteger(attemptKey, attempts);
        clock.sleep(backoffSeconds(attempts, kRetryCapSeconds), &cancellation);
    }
}

std::optional<DQJSONObject> DQAnalytics::fetchAdServicesAttribution(const std::string& token, const sys::Cancellation* cancellation) {
    sys::HttpRequest request;
    request.method = "POST";
    request.url = m_environment.adServicesHost + "/api/v1/";
    request.headers = { { "Content-Type", "text/plain" } };
    request.body = token;
    request.timeoutSeconds = m_environment.requestTimeoutSeconds;
    // A refused redirect keeps the token from being passed on to another host.
    request.redirects = sys::RedirectPolicy::Refuse;
    if (!sys::checkURL(request.url).ok())
        return std::nullopt;
    auto response = m_environment.http->perform(request, cancellation);
    // Any status but 200 gives none, which runDeviceAttribution treats as a failed attempt and
    // retries.
    if (!response.ok() || response->status != 200)
        return std::nullopt;
    // With exceptions switched off, malformed text gives a discarded value, which fails the object
    // check just as an array or a number does.
    auto json = nlohmann::json::parse(response->body, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    return json;
}

// ---- Legacy report -------------------------------------------------------------------------

std::optional<DQJSONObject> DQAnalytics::cachedADClientAttribution(const sys::Cancellation* cancellation) {
    {
        std::lock_guard lock(m_attributionCacheMutex);
        // The separate flag lets a fetch that found nothing be remembered too, so it is not
        // repeated on every retry.
        if (m_adClientAttributionCacheLoaded)
            return m_adClientAttributionCache;
    }
    // The fetch may wait long for a reply, so it runs without the lock. Two callers may then both
    // fetch, and the later result stays in the cache.
    auto details = fetchADClientAttribution(cancellation);
    if (cancellation && cancellation->isCancelled())
        return details;  // an interrupted fetch is not remembered
    std::lock_guard lock(m_attributionCacheMutex);
    m_adClientAttributionCache = details;
    m_adClientAttributionCacheLoaded = true;
    return details;
}

std::optional<DQJSONObject> DQAnalytics::fetchADClientAttribution(const sys::Cancellation* cancellation) {
    auto& cls = m_environment.legacyAdClientClass;
    if (!cls || !cls->isAvailable()) {
        log("ADClient class not available; skipping ADClient attribution.");
        return std::nullopt;
    }
    auto client = cls->sharedClient();
    if (!client || !client->answersRequestAttributionDetails()) {
        log("ADClient.sharedClient missing requestAttributionDetails: selector; skipping ADClient attribution.");
        return std::nullopt;
    }
    struct Reply {
        std::mutex mutex;
        std::condition_variable cv;
        bool done { false };
        std::optional<nlohmann::json> details;
        std::optional<foundation::Error> error;
    };
    // Shared ownership keeps the reply valid for a callback that arrives after this method has
    // returned on cancellation.
    auto reply = std::make_shared<Reply>();
    client->requestAttributionDetails([reply](std::optional<nlohmann::json> details, std::optional<foundation::Error> error) {
        std::lock_guard lock(reply->mutex);
        if (reply->done)
            return;
        reply->done = true;
        reply->details = std::move(details);
        reply->error = std::move(error);
        reply->cv.notify_all();
    });
    std::unique_lock lock(reply->mutex);
    {
        // A reply that never comes holds the run only until it is cancelled.
        lock.unlock();
        // The handler takes the reply's mutex itself, so the mutex is released while the handler
        // is registered. The wait below tests the cancellation too, so a wake-up sent before it
        // begins is not lost.
        sys::CancelHandlerScope wake(cancellation, [reply] {
            std::lock_guard inner(reply->mutex);
            reply->cv.notify_all();
        });
        lock.lock();
        reply->cv.wait(lock, [&] { return reply->done || (cancellation && cancellation->isCancelled()); });
    }
    if (!reply->done)
        return std::nullopt;
    // An error is only logged; details that came with it are still used if they are an object.
    if (reply->error)
        log("ADClient.requestAttributionDetails failed: " + reply->error->message);
    if (reply->details && reply->details->is_object())
        return reply->details;
    return std::nullopt;
}

void DQAnalytics::reportLegacyAttribution(bool force, const std::string& ackKey, const std::string& attemptKey, double capSeconds,
                                          const sys::Cancellation& cancellation) {
    auto& defaults = *m_environment.defaults;
    if (!force && defaults.boolean(ackKey))
        return;
    auto details = cachedADClientAttribution(&cancellation);
    // With nothing to report the method ends without a request and without counting an attempt.
    if (!details)
        return;
    while (!cancellation.isCancelled()) {
        DQJSONObject body = deviceFields();
        body["attribution_data"] = *details;
        auto response = postAnalyticsRequest("/adtoken", "POST", body, &cancellation);
        if (response) {
            defaults.setBool(ackKey, true);
            defaults.setInteger(attemptKey, 0);
            return;
        }
        if (cancellation.isCancelled())
            return;
        // The count is stored before the delay, so a restart keeps the longer waits. Under the
        // one-day cap, failure 16 waits 65536 seconds and failure 17 waits 86400.
        int64_t attempts = defaults.integer(attemptKey).value_or(0) + 1;
        defaults.setInteger(attemptKey, attempts);
        m_environment.clock->sleep(backoffSeconds(attempts, capSeconds), &cancellation);
    }
}
