/*
 * Holds the built-in packs as constant tables and turns them into the product and sound objects
 * used elsewhere. One table lists the packs, and each entry points to the vector with its rows.
 * Lookups by product ID go through mntBuiltInPackRows, from which mntBuiltInPackItems builds its
 * sounds. The rows store bare file names; the folder and the extension are added only when
 * mntBuiltInSoundPath makes a path.
 */
#include "media/MNTCatalogueRows.hpp"

#include "foundation/Files.hpp"
#include "foundation/Settings.hpp"
#include "model/MNTShopProduct.hpp"
#include "model/MNTSound.hpp"

namespace {

// Each row is the title shown and the file name without its extension. The sequence matters, since
// an item's order is its position here; inserting a row in the middle renumbers those after it.
const std::vector<MNTBuiltInRow> kSirensRows {
    { "Deputies Backed Off", "Scanner_DeputiesBackedOff_Freesound" },
    { "Do It Now", "Scanner_DoItNow_Freesound" },
    { "Garbled 1", "Scanner_Garbled1_Freesound" },
    { "Garbled 2", "Scanner_Garbled2_Freesound" },
    { "Garbled 3", "Scanner_Garbled3_Freesound" },
    { "Location", "Scanner_Location_Freesound" },
    { "Male Radio Interference", "Scanner_MaleRadioInterference_Freesound" },
    { "No One Wants", "Scanner_NoOneWants_Freesound" },
    { "Police Scare Kids", "Scanner_PoliceScareKids_Freesound" },
    { "WalkAway", "Scanner_WalkAway_Freesound" },
    { "Airhorn", "Siren_Airhorn_Freesound" },
    { "Hilo", "Siren_Hilo_Freesound" },
    { "Police Siren 1", "Siren_Police_Freesound" },
    { "Police Siren 2", "Siren_Police2_Freesound" },
    { "Police Siren 3", "Siren_Police3_Freesound" },
    { "Police Siren 4", "Siren_Police4_Freesound" },
    { "Police Siren 5", "Siren_Police5_Freesound" },
    { "Police Siren 6", "Siren_Police6_Freesound" },
    { "Police Siren 7", "Siren_Police7_Freesound" },
    { "Wail", "Siren_Wail_Freesound" },
    { "Yelp", "Siren_Yelp_Freesound" },
    { "Alarm Aircraft", "Alarm_Aircraft_Freesound" },
    { "Alarm Buzzer", "Alarm_Buzzer_Freesound" },
    { "Alarm Fire", "Alarm_Fire_Freesound" },
    { "Alarm Lab", "Alarm_Lab_Freesound" },
    { "Alarm Nuclear", "Alarm_Nuclear_Freesound" },
    { "Female Countdown 10 To 0 ", "Alarm_FemaleCountdown10To0_Freesound" },
    { "Male Countdown 5 To 0", "Alarm_MaleCountdown5To0_Freesound" },
};

// The numbers in the titles run on their own: "Dark Slam 1" belongs to
// 0026_dark_slam_4_Premiumbeat. A title therefore cannot be worked out from its file name, or the
// other way round.
const std::vector<MNTBuiltInRow> kCinematicRows {
    { "Bell Riser", "0026_bell_riser_Premiumbeat" },
    { "Dark Atmosphere 1", "0026_dark_atmos_1_Premiumbeat" },
    { "Dark Atmosphere 2", "0026_dark_atmos_2_Premiumbeat" },
    { "Dark Atmosphere 3", "0026_dark_atmos_4_Premiumbeat" },
    { "Dark Riser Short 1", "0026_dark_riser_short_1_Premiumbeat" },
    { "Dark Riser Short 2", "0026_dark_riser_short_2_Premiumbeat" },
    { "Dark Riser Short 3", "0026_dark_riser_short_3_Premiumbeat" },
    { "Dark Slam 1", "0026_dark_slam_4_Premiumbeat" },
    { "Dark Slam 2", "0026_dark_slam_9_Premiumbeat" },
    { "Dark Slam 3", "0026_dark_slam_12_Premiumbeat" },
    { "High Pitch Dark Riser", "0026_high_pitch_dark_riser_2_Premiumbeat" },
    { "Orchestral Brass Riser", "0026_orchestral_brass_riser_Premiumbeat" },
    { "Screeching Riser", "0026_screeching_riser_1_Premiumbeat" },
    { "Slam 1", "0026_slam_4_Premiumbeat" },
    { "Slam 2", "0026_slam_6_Premiumbeat" },
    { "Slam 3", "0026_slam_8_Premiumbeat" },
    { "Sweeping Slam 1", "0026_sweeping_slam_1_Premiumbeat" },
    { "Sweeping Slam 2", "0026_sweeping_slam_3_Premiumbeat" },
    { "Sweeping Slam 3", "0026_sweeping_slam_4_Premiumbeat" },
    { "Sweeping Slam 4", "0026_sweeping_slam_6_Premiumbeat" },
};

const std::vector<MNTBuiltInRow> kAmbientRows {
    { "Birds", "Bird_Ambience_Premiumbeat" },
    { "Busy City Street", "Busy_City_Street_Premiumbeat" },
    { "Campfire", "Campfire_Premiumbeat" },
    { "Coffee Shop", "Coffee_Shop_Premiumbeat" },
    { "Forest", "Forest_Premiumbeat" },
    { "Ocean Waves", "Ocean_Waves_Premiumbeat" },
    { "Thuderstorm", "Thuderstorm_Premiumbeat" },
};

const std::vector<MNTBuiltInRow> kUpliftingRows {
    { "Dog on a Wall", "Dog_on_a_Wall" },
    { "Flaws", "Flaws" },
    { "On Parade", "On_Parade" },
    { "Reflections", "Reflections" },
    { "The Plans We Make", "The_Plans_We_Make" },
    { "The Swinging Tree", "The_Swinging_Tree" },
    { "The Sun Will Rise", "The_Sun_Will_Rise" },
    { "The Climb", "The_Climb" },
    { "Spark", "Spark" },
    { "Daybreak", "Daybreak" },
};
// The rows pointer refers to one of the vectors above, which live as long as the program, so
// nothing here is owned or freed.
struct BuiltInPack {
    const char* productID;
    const char* name;
    const char* type;
    int64_t order;
    int64_t shopOrder;
    const std::vector<MNTBuiltInRow>* rows;
};

// The entries are not sorted by their order field, which runs 1, 4, 2, 3, and mntBuiltInPacks
// returns them in this sequence. The row vectors are filled during static initialisation, so
// another file's static initialisers must not rely on them.
const BuiltInPack kBuiltInPacks[] = {
    { "UpliftingMusicPack", "UPLIFTING", "music", 1, 19, &kUpliftingRows },
    { "SirensSoundFX", "SIRENS & SCANNERS", "sounds", 4, 22, &kSirensRows },
    { "CinematicSoundFX", "CINEMATIC", "sounds", 2, 20, &kCinematicRows },
    { "AmbientSoundFX", "AMBIENT", "sounds", 3, 21, &kAmbientRows },
};

}  // namespace

// Makes new product objects on every call, so a change to a returned one does not reach the table
// or later callers.
MNTProductList mntBuiltInPacks() {
    MNTProductList packs;
    for (const auto& pack : kBuiltInPacks)
        packs.push_back(std::make_shared<MNTShopProduct>(pack.productID, pack.productID, pack.name, "", pack.type, pack.order, pack.shopOrder));
    return packs;
}

// The ID must match exactly, including case. The returned pointer stays valid for the whole run
// and must not be deleted.
const std::vector<MNTBuiltInRow>* mntBuiltInPackRows(const std::string& productID) {
    for (const auto& pack : kBuiltInPacks)
        if (productID == pack.productID)
            return pack.rows;
    return nullptr;
}

MNTSoundList mntBuiltInPackItems(const std::string& productID) {
    MNTSoundList items;
    const auto* rows = mntBuiltInPackRows(productID);
    // An ID that is not built in gives an empty list rather than an error.
    if (!rows)
        return items;
    int64_t order = 0;
    for (const auto& row : *rows) {
        auto item = std::make_shared<MNTBundleMusic>();
        item->setName(row.name);
        item->setFileName(row.fileName);
        item->setFileExtension("mp3");
        item->setProductID(productID);
        // Raised before use, so orders start at 1: in the ambient pack "Birds" gets 1 and
        // "Campfire" gets 3.
        item->setOrder(++order);
        items.push_back(std::move(item));
    }
    return items;
}

// The names come pack by pack in table sequence, without ".mp3", so they can be passed to
// mntBuiltInSoundPath as they are.
std::vector<std::string> mntBuiltInFileNames() {
    std::vector<std::string> names;
    for (const auto& pack : kBuiltInPacks)
        for (const auto& row : *pack.rows)
            names.emplace_back(row.fileName);
    return names;
}

// Only puts the path together and does not check that the file exists. The extension added here
// must agree with the one mntBuiltInPackItems sets on its items.
std::string mntBuiltInSoundPath(const std::string& fileName) {
#ifdef MONTARO_BUILTIN_SOUNDS_DIR
    const char* builtIn = MONTARO_BUILTIN_SOUNDS_DIR;
#else
    const char* builtIn = "";
#endif
    // The build's folder is only the default; a stored setting takes its place. It is asked for on
    // every call rather than kept in a static.
    std::string folder = foundation::Settings::shared().stringValue("sounds.builtInFolder", builtIn);
    return foundation::files::join(folder, fileName + ".mp3");
}
