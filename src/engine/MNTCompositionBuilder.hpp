#pragma once
// Turns a project into the composition, video composition and audio mix that the player and the
// exporter consume, rewriting the track table "tmp.db" and the "OverlayTrackID" default on the way.
//
// Builds never overlap (the track table and the overlay default are shared by all projects): a
// build asked for while another runs starts when that one has completed. The model is read on the
// build's queue; every change a build makes to clips and lists is applied on the main thread.
#include <memory>

#include "av/VideoComposition.hpp"
#include "model/MNTVideoProject.hpp"

// The one instruction of a project's video composition; it carries nothing of its own.
class MNTCustomVideoCompositionInstruction : public av::VideoCompositionInstruction {
public:
    static std::shared_ptr<MNTCustomVideoCompositionInstruction> make() {
        return std::shared_ptr<MNTCustomVideoCompositionInstruction>(new MNTCustomVideoCompositionInstruction());
    }

private:
    MNTCustomVideoCompositionInstruction() = default;
};

class MNTCompositionBuilder {
public:
    // createClipsCompositionWithCompletionBlock: the completion runs on the main queue.
    static void createClipsComposition(const std::shared_ptr<MNTVideoProject>& project, MNTErrorCompletion completion);

    // The compositors the built video compositions name (the project compositor and the single
    // clip compositor); installed with the engine.
    static void setProjectCompositorFactory(av::CustomVideoCompositorFactory factory);
    static av::CustomVideoCompositorFactory projectCompositorFactory();
    static void setClipCompositorFactory(av::CustomVideoCompositorFactory factory);
    static av::CustomVideoCompositorFactory clipCompositorFactory();

    // The path of the track table.
    static std::string trackTablePath();
    // The key under which the overlay track's identifier is stored in the user defaults.
    static constexpr const char* kOverlayTrackIDKey = "OverlayTrackID";
};

// Registers the builder, the overlay removal and the frame grab with the project model.
void MNTInstallCompositionBuilder();
