/*
 * Carries each install in one shared run object that goes from the main thread to a worker and
 * back. startPackInstall tests the identifier, makes the folders and sends the request; the
 * response goes to afterDownload, which unpacks and swaps on a worker, then returns to the main
 * thread to record the version. Success and failure both end in the run's finish, which clears the
 * bookkeeping, deletes the archive and calls the completion. A table of task handles per kind,
 * used only on the main thread, lets a new install supersede an older one and lets
 * cancelPackInstall find its target.
 */
#include "media/MNTPackInstall.hpp"

#include <map>

#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTConstants.hpp"
#include "system/HttpClient.hpp"
#include "system/ZipUnpacker.hpp"

namespace {

// Main thread only.
struct KindSlot {
    // The download started last for this kind, whatever its identifier.
    sys::TaskHandlePtr latest;
    std::map<std::string, sys::TaskHandlePtr> byIdentifier;
};

std::map<std::string, KindSlot>& slots() {
    static std::map<std::string, KindSlot> s;
    return s;
}

// The callbacks and queued blocks hold this by shared pointer, so it lives until the last of them
// is done. Both progress and completion may be empty.
struct InstallRun {
    MNTPackInstallRequest request;
    MNTPackProgress progress;
    MNTPackCompletion completion;
    std::string archive;  // this download's own file, so two downloads never share one
    int32_t lastPercent { -1 };
    sys::TaskHandlePtr task;

    void report(int32_t percent) {
        // Starting from -1 lets 0 through. Repeats are dropped: 12.1 and 12.9 percent both arrive
        // as 12, and only the first is reported.
        if (percent <= lastPercent || !progress)
            return;
        lastPercent = percent;
        progress(percent);
    }
    void finish(bool success, std::optional<foundation::Error> error) {
        auto& slot = slots()[request.kind];
        // A superseded run finds the newer run's task under its identifier, so the comparison
        // keeps it from erasing that entry.
        if (auto it = slot.byIdentifier.find(request.identifier); it != slot.byIdentifier.end() && it->second == task)
            slot.byIdentifier.erase(it);
        (void)foundation::files::removeItem(archive);
        if (success)
            report(100);
        if (completion)
            completion(success, std::move(error));
    }
};

// On a worker: unpack, check, swap in. Returns the error that fails the install.
std::optional<foundation::Error> unpackAndSwap(const MNTPackInstallRequest& request, const std::string& archive) {
    std::string target = packInstallFolder(request.kind, request.identifier);
    auto staging = sys::unpackZipBeside(archive, target);
    if (!staging.ok())
        return staging.error();
    // The check runs on the staging folder before the swap, so a pack that fails it never replaces
    // the installed one.
    if (request.verify) {
        if (auto failed = request.verify(staging.value())) {
            (void)foundation::files::removeItem(staging.value());
            return failed;
        }
    }
    if (auto swapped = sys::replaceFolderWithStaged(staging.value(), target); !swapped.ok()) {
        (void)foundation::files::removeItem(staging.value());
        return swapped.error();
    }
    return std::nullopt;
}

void afterDownload(const std::shared_ptr<InstallRun>& run) {
    foundation::dispatch::globalQueue(foundation::dispatch::Priority::High)->async([run] {
        auto failed = unpackAndSwap(run->request, run->archive);
        // Back to the main thread, because finish uses the slots table and calls the caller's
        // callbacks.
        foundation::dispatch::asyncMain([run, failed] {
            if (failed) {
                run->finish(false, failed);
                return;
            }
            auto& defaults = foundation::UserDefaults::standard();
            // The version is written only after the swap has succeeded, so it never runs ahead of
            // the installed content.
            defaults.setInteger(run->request.versionKey, run->request.version);
            (void)defaults.synchronize();
            run->finish(true, std::nullopt);
        });
    });
}

}  // namespace

foundation::Error packInstallError() { return MNTConstants::createErrorWithText(std::string("Error occured please download again")); }

std::string packArchivePath(const std::string& kind, const std::string& identifier) {
    return foundation::files::join(foundation::files::join(MNTConstants::getApplicationTempDirectory(), kind), identifier + ".zip");
}

std::string packInstallFolder(const std::string& kind, const std::string& identifier) {
    return foundation::files::join(foundation::files::join(MNTConstants::getApplicationContentDirectory(), kind), identifier);
}

void startPackInstall(MNTPackInstallRequest request, MNTPackProgress progress, MNTPackCompletion completion) {
    auto run = std::make_shared<InstallRun>();
    run->request = std::move(request);
    run->progress = std::move(progress);
    run->completion = std::move(completion);
    // The parameter has been moved from, so everything below reads the run's copy.
    const auto& r = run->request;
    // The identifier becomes part of file paths, so it is tested before any path is built. The
    // failure is queued, so the completion runs after this function has returned.
    if (!foundation::files::isSafeFileName(r.identifier)) {
        foundation::dispatch::asyncMain([run] { run->finish(false, packInstallError()); });
        return;
    }
    // This fixed name supplies the folder and the old file to remove; the download itself is
    // written to the unique path below.
    std::string archive = packArchivePath(r.kind, r.identifier);
    auto folders = foundation::files::createDirectory(foundation::files::parentPath(archive));
    if (folders.ok())
        folders = foundation::files::createDirectory(foundation::files::parentPath(packInstallFolder(r.kind, r.identifier)));
    if (!folders.ok()) {
        foundation::dispatch::asyncMain([run, error = folders.error()] { run->finish(false, error); });
        return;
    }
    auto& slot = slots()[r.kind];
    // A newer download of one identifier supersedes the earlier one.
    if (auto earlier = slot.byIdentifier.find(r.identifier); earlier != slot.byIdentifier.end())
        earlier->second->cancel();
    (void)foundation::files::removeItem(archive);
    run->archive = foundation::files::uniqueTemporaryPath(foundation::files::parentPath(archive), r.identifier + "-", ".zip");
    sys::HttpRequest http;
    http.url = r.downloadURL;
    http.downloadFilePath = run->archive;
    // The unpacked-size limit plus 64 MiB.
    http.maxResponseBytes = sys::ZipLimits::fromSettings().maxUnpackedBytes + (64ull << 20);
    run->task = sys::HttpClient::shared()->send(
        http,
        [run](foundation::Result<sys::HttpResponse> result) {
            if (!result.ok()) {
                run->finish(false, result.error());
                return;
            }
            afterDownload(run);
        },
        [run](const sys::HttpProgress& p) {
            if (p.totalBytesToReceive <= 0)
                return;
            // 100 is kept for the end of the whole install.
            auto percent = static_cast<int32_t>(double(p.receivedBytes) / double(p.totalBytesToReceive) * 100.0);
            // 50 of 200 bytes reports 25; 200 of 200 gives 100 and is held at 99 until finish
            // reports 100.
            run->report(std::min(percent, 99));
        });
    slot.latest = run->task;
    slot.byIdentifier[r.identifier] = run->task;
}

void cancelPackInstall(const std::string& kind) {
    // A kind with no installs yet gets an empty slot here, and its null handle makes the call do
    // nothing.
    auto& slot = slots()[kind];
    if (slot.latest)
        slot.latest->cancel();
}
