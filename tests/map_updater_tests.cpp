#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/maps_replacement.h"
#include "core/store.h"
#include "library/library_grid.h"
#include "platform/files.h"
#include "settings/pin_screen.h"
#include "update_fixture.h"

// The pack updater against the real service: edition 1 installed through the download screen,
// then edition 2 served and offered at the next start.

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class MapUpdate : public UpdateFixture {
 protected:
  // Edition 1 installed with notes on every map and a drawing on the first, then edition 2
  // served (with these pack options) and the app started again.
  // `before_launch` changes the service or its packs before the app starts again: the app asks
  // for an update as soon as it starts, and its requests go out at once.
  void install_then_serve_edition2(const std::vector<std::string>& options = {},
                                   const std::function<void()>& before_launch = {}) {
    build_pack("north", 1, edition1);
    ASSERT_TRUE(service.start()) << service.error();
    install("north");
    write_note(0, "Dog at 12");
    write_note(1, "Gate code 4411");
    write_note(2, "Ask for Ann");
    write_drawing(0);
    build_pack("north", 2, edition2, options);
    if (before_launch) before_launch();
    relaunch();
  }

  // The edition 1 library, intact and usable: its catalogue, its notes, its files, its store.
  void expect_edition1_intact() {
    EXPECT_EQ(a().facts.pack_edition, 1);
    EXPECT_EQ(files_of_catalogue(), v1_files);
    EXPECT_TRUE(every_image_exists());
    EXPECT_EQ(a().tables.catalogue.text(col::notes, 1), "Gate code 4411");
    EXPECT_TRUE(exists("Maps/Drawings/0.png"));
    EXPECT_FALSE(exists("Maps/town-4.jpg"));
    EXPECT_FALSE(exists("data.zip"));
    EXPECT_TRUE(entries("Update").empty());
    // The store says the same at the next start.
    relaunch();
    EXPECT_EQ(a().facts.pack_edition, 1);
    EXPECT_EQ(files_of_catalogue(), v1_files);
    EXPECT_TRUE(every_image_exists());
  }
};

TEST_F(MapUpdate, YesInstallsTheNewEditionAndKeepsTheNotesOfMapsThatKeepTheirFile) {
  install_then_serve_edition2();
  Dialog* ask = wait_dialog("Update maps?");
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->body_text, "Map update found, would you like to download it?");
  EXPECT_EQ(ask->left_button_text, "No");
  EXPECT_EQ(ask->right_button_text, "Yes");
  press(ask, true);
  ASSERT_TRUE(wait_log("Installed version 2 of the maps: 4 maps", 3000));
  ASSERT_TRUE(wait_updater_gone());
  EXPECT_EQ(a().input_gate.free, 1);

  EXPECT_EQ(a().facts.pack_edition, 2);
  EXPECT_EQ(files_of_catalogue(), v2_files);
  EXPECT_EQ(a().tables.catalogue.text(col::notes, 0), "Dog at 12");
  EXPECT_EQ(a().tables.catalogue.text(col::notes, 1), "") << "town-2.jpg became town-2-west.jpg";
  EXPECT_EQ(a().tables.catalogue.text(col::notes, 2), "Ask for Ann");
  EXPECT_EQ(a().tables.catalogue.text(col::notes, 3), "");
  EXPECT_EQ(a().tables.catalogue.text(col::drawing, 0), "");
  EXPECT_EQ(a().tables.catalogue.text(col::title, 3), "Riverside");
  EXPECT_TRUE(every_image_exists());
  ASSERT_EQ(a().tables.catalogue_sections.height(), 3);
  EXPECT_EQ(a().tables.catalogue_sections.text(0, 2), "River");
  EXPECT_EQ(a().tables.catalogue.text(col::image, 3),
            a().storage.save_location + "Maps\\town-4.jpg");

  EXPECT_FALSE(exists("data.zip"));
  EXPECT_TRUE(exists("Update"));
  EXPECT_TRUE(entries("Update").empty());
  EXPECT_FALSE(exists("Maps/town-2.jpg"));
  EXPECT_TRUE(entries("Maps/Drawings").empty());

  // The old drawings and notes are kept in a dated backup.
  std::vector<std::string> backups = entries("Backups");
  ASSERT_EQ(backups.size(), 1u);
  std::string backup = "Backups/" + backups[0];
  EXPECT_TRUE(logged("Kept the old drawings and notes in " + a().storage.save_location +
                     "Backups\\" + backups[0]));
  EXPECT_TRUE(exists(backup + "/Drawings/0.png"));
  EXPECT_EQ(read_file(data(backup + "/notes.txt")),
            "town-1.jpg|Dog at 12|\r\ntown-2.jpg|Gate code 4411|\r\ntown-3.jpg|Ask for Ann|");

  // The requests: the validation, the descriptor, the archive with the version appended.
  auto log = service.wait_for_log(1);
  std::vector<std::string> seen;
  for (const std::string& line : log)
    if (line.find("trInfoV3") == std::string::npos) seen.push_back(line);
  ASSERT_GE(seen.size(), 3u);
  const std::string tail[] = {"POST /0/assets/validateURL.php? 200", "GET /packs/north.trvo 200",
                              "GET /packs/north.zip?v=2 200"};
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NE(seen[seen.size() - 3 + i].find(tail[i]), std::string::npos)
        << seen[seen.size() - 3 + i];

  // The next start finds the same version: nothing is asked.
  relaunch();
  EXPECT_EQ(a().facts.pack_edition, 2);
  EXPECT_EQ(a().tables.catalogue.text(col::notes, 0), "Dog at 12");
  ASSERT_TRUE(wait_updater_gone());
  EXPECT_TRUE(logged("the maps are up to date (version 2)"));
  EXPECT_FALSE(a().world.exists<Dialog>());
}

TEST_F(MapUpdate, NoKeepsTheInstalledEditionAndAsksAgainAtTheNextStart) {
  install_then_serve_edition2();
  Dialog* ask = wait_dialog("Update maps?");
  ASSERT_NE(ask, nullptr);
  press(ask, false);
  EXPECT_FALSE(a().world.exists<PackUpdater>()) << "the dialog removes the updater";
  h().frames(12);
  EXPECT_EQ(a().input_gate.free, 1);
  expect_edition1_intact();
  EXPECT_NE(wait_dialog("Update maps?"), nullptr) << "offered again at the following start";
}

// Which served versions are offered: any other than the installed one, lower ones too.
struct VersionCase {
  const char* name;
  double installed, served;
  bool offered;
};
[[maybe_unused]] void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class UpdateVersions : public UpdateFixture, public ::testing::WithParamInterface<VersionCase> {
 protected:
  // The pack "north" served with this version. terravo-pack writes whole versions only; a pack
  // made by other means may hold any number.
  void serve_version(double version, const char* catalogue) {
    build_pack("north", 1, catalogue);
    std::string path = service.packs_dir() + "/north.trvo", text = read_file(path);
    KeyValueMap d;
    ASSERT_TRUE(map_read(text, d));
    d["version"] = version;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << map_write(d);
  }
};

TEST_P(UpdateVersions, AnyOtherVersionIsOffered) {
  const VersionCase& c = GetParam();
  serve_version(c.installed, edition1);
  ASSERT_TRUE(service.start()) << service.error();
  install("north", c.installed);
  serve_version(c.served, edition2);
  relaunch();
  if (c.offered) {
    EXPECT_NE(wait_dialog("Update maps?"), nullptr);
    return;
  }
  ASSERT_TRUE(wait_updater_gone());
  EXPECT_TRUE(logged("the maps are up to date"));
  h().frames(20);
  EXPECT_FALSE(a().world.exists<Dialog>());
  EXPECT_EQ(a().input_gate.free, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateVersions,
    ::testing::Values(VersionCase{"higher_offered", 3, 4, true},
                      VersionCase{"lower_offered", 3, 2, true},
                      VersionCase{"same_not_offered", 3, 3, false},
                      VersionCase{"fraction_after_whole_offered", 1, 1.4, true},
                      VersionCase{"below_a_half_checked", 0.4, 1, true},
                      VersionCase{"same_fraction_not_offered", 1.4, 1.4, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UpdateFixture, APackInstalledFromAnArchiveIsNeverChecked) {
  build_pack("north", 1, edition1);
  ASSERT_TRUE(service.start()) << service.error();
  install("north", 0, "", ".zip");
  EXPECT_EQ(a().facts.used_descriptor, 0);
  build_pack("north", 2, edition2);
  std::size_t before = service.request_log().size();
  relaunch();
  ASSERT_TRUE(wait_updater_gone());
  EXPECT_TRUE(logged("Map update check: no pack from a descriptor link to check"));
  h().frames(30);
  auto log = service.request_log();
  for (std::size_t i = before; i < log.size(); ++i)
    EXPECT_NE(log[i].find("trInfoV3"), std::string::npos) << "only the app-info file: " << log[i];
}

// The pack's password, asked after "Yes".
struct PasswordCase {
  const char* name;
  const char* typed;  // nullptr: "Cancel"
  bool installs;
};
[[maybe_unused]] void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class UpdatePassword : public MapUpdate, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(UpdatePassword, IsAskedAfterYes) {
  const PasswordCase& c = GetParam();
  install_then_serve_edition2({"--password", "open-sesame"});
  Dialog* ask = wait_dialog("Update maps?");
  ASSERT_NE(ask, nullptr);
  press(ask, true);
  Dialog* pw = wait_dialog("Password Required");
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(pw->body_text, "Update found and it requires a password:");
  EXPECT_EQ(a().input_gate.free, 0);
  if (c.typed)
    answer(pw, c.typed);
  else
    press(pw, false);
  if (c.installs) {
    ASSERT_TRUE(wait_log("Installed version 2 of the maps", 3000));
    ASSERT_TRUE(wait_updater_gone());
    EXPECT_EQ(files_of_catalogue(), v2_files);
    EXPECT_EQ(a().tables.catalogue.text(col::notes, 0), "Dog at 12");
  } else if (c.typed) {
    Dialog* wrong = wait_dialog("Wrong Password");
    ASSERT_NE(wrong, nullptr);
    EXPECT_EQ(wrong->body_text, "Incorrect Password.");
    ASSERT_TRUE(wait_updater_gone(30));
    EXPECT_EQ(a().input_gate.free, 0) << "the message holds the screen";
    press(wrong, true);
    h().frames(12);
    EXPECT_EQ(a().input_gate.free, 1);
    expect_edition1_intact();
  } else {
    EXPECT_FALSE(a().world.exists<PackUpdater>());
    h().frames(12);
    EXPECT_EQ(a().input_gate.free, 1);
    expect_edition1_intact();
  }
  EXPECT_FALSE(logged("open-sesame"));
  EXPECT_FALSE(logged("wrong-one"));
}

INSTANTIATE_TEST_SUITE_P(Table, UpdatePassword,
                         ::testing::Values(PasswordCase{"right", "open-sesame", true},
                                           PasswordCase{"wrong", "wrong-one", false},
                                           PasswordCase{"cancelled", nullptr, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The new archive as the service hands it out.
struct ArchiveCase {
  const char* name;
  std::vector<std::string> service_options;
  // How the archive of edition 2 is spoilt after it was built: "" leaves it.
  const char* spoil;
  bool installs;
  const char* title;  // of the message when it does not
  const char* text;
  const char* request = "";  // a request the service must have seen
  bool refused_before_backup = false;
};
[[maybe_unused]] void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.name; }

class UpdateArchive : public MapUpdate, public ::testing::WithParamInterface<ArchiveCase> {
 protected:
  void spoil(const std::string& how) {
    std::string zip = service.packs_dir() + "/north.zip";
    if (how == "hostile") {
      replace_archive("north",
                      {"town-1.jpg=" + scan("town-1.jpg"), "../escaped.jpg=" + scan("town-2.jpg")});
    } else if (how == "no_map_image") {
      std::string readme = service.packs_dir() + "/readme.txt";
      std::ofstream(readme) << "Edition 2 of the North maps.\n";
      replace_archive("north", {"readme.txt=" + readme});
    } else if (how == "not_an_archive") {
      std::ofstream(zip, std::ios::binary | std::ios::trunc) << "this is no archive";
    } else if (how == "damaged_entry") {
      // Bytes in the middle of the first image's data: the archive's directory reads well, the
      // image does not.
      std::fstream f(zip, std::ios::binary | std::ios::in | std::ios::out);
      f.seekp(200000);
      f << std::string(4096, '\x5a');
    }
  }
};

TEST_P(UpdateArchive, InstallsOnlyAnArchiveThatUnpacksWhole) {
  const ArchiveCase& c = GetParam();
  install_then_serve_edition2({}, [&] {
    spoil(c.spoil);
    if (!c.service_options.empty()) restart_service(c.service_options);
  });
  Dialog* ask = wait_dialog("Update maps?");
  ASSERT_NE(ask, nullptr);
  press(ask, true);
  if (c.installs) {
    ASSERT_TRUE(wait_log("Installed version 2 of the maps", 3000));
    ASSERT_TRUE(wait_updater_gone());
    EXPECT_EQ(files_of_catalogue(), v2_files);
    EXPECT_TRUE(every_image_exists());
    EXPECT_FALSE(exists("data.zip"));
    if (*c.request) {
      auto log = service.wait_for_log(1);
      EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
        return l.find(c.request) != std::string::npos;
      })) << c.request;
    }
    return;
  }
  Dialog* told = wait_dialog(c.title, 3000);
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(told->body_text, c.text);
  ASSERT_TRUE(wait_updater_gone(30)) << "the updater ends; it never holds the screen";
  press(told, true);
  h().frames(12);
  EXPECT_EQ(a().input_gate.free, 1);
  EXPECT_FALSE(exists("data.zip.part"));
  EXPECT_FALSE(std::filesystem::exists(data("../escaped.jpg")));
  EXPECT_TRUE(entries("Backups").size() <= 1u);
  if (c.refused_before_backup) {
    EXPECT_TRUE(entries("Backups").empty()) << "refused before anything was touched";
    EXPECT_TRUE(
        logged("The map update cannot be unpacked: Error opening .zip file. No files found"));
  }
  expect_edition1_intact();
  EXPECT_NE(wait_dialog("Update maps?"), nullptr) << "offered again at the next start";
}

const char* const unpack_text = "Error opening .zip folder. Please check file on your web hosting.";
const char* const no_maps_text =
    "The update holds no map images, so your maps stay as they are. It will be offered again at "
    "the next start.";
const char* const download_text =
    "The server answered HTTP 500. The map update will be offered again at the next start.";

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateArchive,
    ::testing::Values(
        ArchiveCase{"cut_off_and_resumed",
                    {"--fault-after-bytes", "300000"},
                    "",
                    true,
                    "",
                    "",
                    "GET /packs/north.zip?v=2 206"},
        ArchiveCase{"hostile", {}, "hostile", false, "Error Unpacking", unpack_text},
        ArchiveCase{"not_an_archive", {}, "not_an_archive", false, "Error Unpacking", unpack_text},
        ArchiveCase{
            "no_map_image", {}, "no_map_image", false, "Error Unpacking", no_maps_text, "", true},
        ArchiveCase{"damaged_entry", {}, "damaged_entry", false, "Error Unpacking", unpack_text},
        ArchiveCase{"server_error",
                    {"--fault-status", "500", "/packs/north.zip"},
                    "",
                    false,
                    "Download Failed",
                    download_text}),
    [](const auto& p) { return std::string(p.param.name); });

// An archive that lacks one map's file installs as the download screen installs it: the row stays
// without an image, and the log names it.
TEST_F(MapUpdate, AMapWhoseFileIsMissingIsLoggedAndHasNoImage) {
  install_then_serve_edition2({}, [&] {
    replace_archive("north",
                    {"town-1.jpg=" + scan("town-1.jpg"), "town-3.jpg=" + scan("town-3.jpg"),
                     "town-4.jpg=" + scan("town-4.jpg"), "notes.txt=" + scan("town-1.jpg")});
  });
  Dialog* ask = wait_dialog("Update maps?");
  ASSERT_NE(ask, nullptr);
  press(ask, true);
  ASSERT_TRUE(wait_log("Installed version 2 of the maps: 4 maps", 3000));
  EXPECT_TRUE(logged("Map 1 names \"town-2-west.jpg\", which the archive does not hold"));
  EXPECT_TRUE(logged("Not a map image: notes.txt"));
  EXPECT_EQ(a().tables.catalogue.text(col::image, 1), "");
  EXPECT_EQ(a().tables.catalogue.text(col::image, 3),
            a().storage.save_location + "Maps\\town-4.jpg");
  EXPECT_EQ(a().tables.catalogue.text(col::notes, 0), "Dog at 12");
}

// Failures once the archive is unpacked, while the maps are being replaced: each leaves the
// installed edition as it was.
struct ReplaceCase {
  const char* name;
  const char* after_log;  // the step after which the fault is put in place
  void (*fault)(const std::string& data);
  void (*mend)(const std::string& data);
  const char* title;
  const char* text;
};
[[maybe_unused]] void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class UpdateReplacement : public MapUpdate, public ::testing::WithParamInterface<ReplaceCase> {
 protected:
  void TearDown() override {
    files::clear_faults();
    MapUpdate::TearDown();
  }
};

TEST_P(UpdateReplacement, AFailureLeavesTheInstalledEdition) {
  const ReplaceCase& c = GetParam();
  install_then_serve_edition2();
  Dialog* ask = wait_dialog("Update maps?");
  ASSERT_NE(ask, nullptr);
  press(ask, true);
  ASSERT_TRUE(wait_log(c.after_log, 3000));
  c.fault(h().data_dir());
  Dialog* told = wait_dialog(c.title, 600);
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(told->body_text, c.text);
  ASSERT_TRUE(wait_updater_gone(30));
  EXPECT_EQ(a().facts.pack_edition, 1);
  EXPECT_EQ(files_of_catalogue(), v1_files);
  EXPECT_TRUE(every_image_exists());
  c.mend(h().data_dir());
  expect_edition1_intact();
}

const char* const replace_text = "Try again or re-install Terravo.";

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateReplacement,
    ::testing::Values(
        // The disk is full when the new catalogue is saved.
        ReplaceCase{
            "disk_full_at_saving", "The new maps are in place",
            [](const std::string&) { files::inject_fault(files::Fault::write, ENOSPC, -1); },
            [](const std::string&) { files::clear_faults(); }, "Error Unpacking",
            "The new catalogue could not be saved on this device, so the maps stay as they were. "
            "The map update will be offered again at the next start."},
        // The place for the old maps is taken.
        ReplaceCase{
            "old_maps_cannot_move", "Kept the old drawings and notes",
            [](const std::string& d) {
              std::filesystem::create_directories(d + "/Update/Maps.old/x");
            },
            [](const std::string& d) { std::filesystem::remove_all(d + "/Update/Maps.old"); },
            "Error Unpacking", replace_text},
        // No backup of the drawings and notes can be written.
        ReplaceCase{"no_backup", "Downloading the map update",
                    [](const std::string& d) { std::ofstream(d + "/Backups") << "a file"; },
                    [](const std::string& d) { std::filesystem::remove(d + "/Backups"); },
                    "Update Stopped",
                    "Your drawings and notes could not be copied, so the maps were not updated. "
                    "The update will be offered again at the next start."}),
    [](const auto& p) { return std::string(p.param.name); });

// A disk nearly full: the message names the cause the log names, and the installed edition stays.
class UpdateOnAFullDisk : public MapUpdate {
 protected:
  void TearDown() override {
    files::clear_faults();
    MapUpdate::TearDown();
  }
  // Answers "Yes" with `free` bytes left on the disk and returns the message shown.
  std::string text_shown(const std::string& title, std::int64_t free) {
    Dialog* ask = wait_dialog("Update maps?");
    if (!ask) return "no question";
    files::inject_free_space(free);
    press(ask, true);
    Dialog* told = wait_dialog(title, 3000);
    return told ? told->body_text : "no \"" + title + "\" message";
  }
};

TEST_F(UpdateOnAFullDisk, NoRoomForTheDownloadSaysSo) {
  install_then_serve_edition2();
  std::string text = text_shown("Download Failed", 3'000'000);
  const std::string lead = "Not enough free space: the pack needs ";
  ASSERT_EQ(text.rfind(lead, 0), 0u) << text;
  std::int64_t archive =
      static_cast<std::int64_t>(std::filesystem::file_size(service.packs_dir() + "/north.zip"));
  EXPECT_GE(std::stoll(text.substr(lead.size())) * 1'000'000, 2 * archive) << text;
  EXPECT_NE(text.find(" MB. The map update will be offered again at the next start."),
            std::string::npos)
      << text;
  ASSERT_TRUE(wait_updater_gone(60));
  EXPECT_FALSE(exists("data.zip.part"));
  files::clear_faults();
  expect_edition1_intact();
}

TEST_F(UpdateOnAFullDisk, NoRoomForTheUnpackedMapsSaysSo) {
  install_then_serve_edition2({}, [&] {
    // Maps and a large text that packs small: the archive fits, its contents do not.
    std::string zeros = service.packs_dir() + "/../zeros.txt";
    std::ofstream(zeros, std::ios::binary) << std::string(20'000'000, '\0');
    replace_archive(
        "north", {"town-1.jpg=" + scan("town-1.jpg"), "town-2-west.jpg=" + scan("town-2-west.jpg"),
                  "town-3.jpg=" + scan("town-3.jpg"), "town-4.jpg=" + scan("town-4.jpg"),
                  "zeros.txt=" + zeros});
  });
  std::string text = text_shown("Error Unpacking", 8'000'000);
  EXPECT_EQ(text,
            "The map pack could not be unpacked: it unpacks to more than the free space (needs "
            "22 MB). The map update will be offered again at the next start.");
  ASSERT_TRUE(wait_updater_gone(60));
  EXPECT_TRUE(
      logged("The map update cannot be unpacked: The map pack could not be unpacked: it "
             "unpacks to more than the free space"));
  files::clear_faults();
  expect_edition1_intact();
}

// The validation service or the descriptor failing: the updater ends, asks nothing and leaves the
// screen to the user.
class UpdateCheckFailure : public MapUpdate, public ::testing::WithParamInterface<const char*> {};

TEST_P(UpdateCheckFailure, EndsTheUpdater) {
  build_pack("north", 1, edition1);
  ASSERT_TRUE(service.start()) << service.error();
  install("north");
  build_pack("north", 2, edition2);
  restart_service({"--fault-status", "500", GetParam()});
  relaunch();
  ASSERT_TRUE(wait_updater_gone(600));
  h().frames(20);
  EXPECT_FALSE(a().world.exists<Dialog>());
  EXPECT_EQ(a().input_gate.free, 1);
  EXPECT_TRUE(logged("HTTP 500"));
  EXPECT_EQ(a().facts.pack_edition, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateCheckFailure,
                         ::testing::Values("/0/assets/validateURL.php", "/packs/north.trvo"),
                         [](const auto& p) {
                           return std::string(p.index == 0 ? "validation" : "descriptor");
                         });

// A served edition whose catalogue cannot become one (no table, or no maps) is never offered:
// installing it would leave an empty or unreadable library.
class UpdateUnusableCatalogue : public MapUpdate,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(UpdateUnusableCatalogue, IsNotOffered) {
  install_then_serve_edition2();
  {
    std::string path = service.packs_dir() + "/north.trvo", text = read_file(path);
    KeyValueMap d;
    ASSERT_TRUE(map_read(text, d));
    d["trvo_dsGridToRead"] = std::string(GetParam());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << map_write(d);
  }
  relaunch();
  ASSERT_TRUE(wait_updater_gone());
  EXPECT_TRUE(logged("Map update check: the new catalogue cannot be read or holds no maps"));
  h().frames(20);
  EXPECT_FALSE(a().world.exists<Dialog>());
  EXPECT_EQ(a().input_gate.free, 1);
  expect_edition1_intact();
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateUnusableCatalogue,
                         ::testing::Values("not a table", R"({"cells":[],"height":0,"width":11})"),
                         [](const auto& p) {
                           return std::string(p.index == 0 ? "unreadable" : "no_maps");
                         });

TEST_F(MapUpdate, APackThatDemandsAPinOpensThePinSetUp) {
  install_then_serve_edition2({"--require-pin"});
  Dialog* ask = wait_dialog("Update maps?");
  ASSERT_NE(ask, nullptr);
  press(ask, true);
  ASSERT_TRUE(wait_log("Installed version 2 of the maps", 3000));
  auto* pin = a().world.find<PinScreen>();
  ASSERT_NE(pin, nullptr);
  h().frames(2);
  EXPECT_EQ(pin->action_id, "Initial-Setup");
  EXPECT_EQ(a().settings.pin_required, 1);
  ASSERT_TRUE(wait_updater_gone());
  EXPECT_EQ(a().input_gate.free, 0) << "the PIN screen holds the screen";
  EXPECT_NE(h().store_text().find("mandatory_PIN = 1"), std::string::npos);
}

TEST_F(MapUpdate, TheQuestionWaitsWhileAPinScreenIsOpen) {
  install_then_serve_edition2();
  show_pin_screen("Initial-Setup");
  ASSERT_TRUE(wait_log("Map update found", 600));
  h().frames(150);
  EXPECT_EQ(wait_dialog("Update maps?", 0), nullptr);
  a().world.find<PinScreen>()->close();
  h().frames(12);
  ASSERT_FALSE(pin_screen_exists());
  EXPECT_NE(wait_dialog("Update maps?", App::frames_per_second + 12), nullptr)
      << "asked within a second after the PIN screen closed";
}

TEST_F(MapUpdate, TheQuestionWaitsWhileAMapIsOpen) {
  install_then_serve_edition2();
  // The descriptor comes slowly, so that a map is open by the time it is read.
  restart_service({"--slow-bytes-per-second", "2000"});
  relaunch();
  h().frames(3);
  auto box = a().world.find<LibraryGrid>()->box_place(0, 0);
  h().tap(static_cast<float>(box.cx), static_cast<float>(box.cy));
  ASSERT_TRUE(wait_log("Opening map row 0", 30));
  for (int i = 0; i < 600 && !logged("Map update found"); ++i) h().frames(1);
  ASSERT_TRUE(logged("Map update found"));
  h().frames(150);
  EXPECT_EQ(wait_dialog("Update maps?", 0), nullptr);
  h().back();
  for (int i = 0; i < 120 && a().map_screen.open == 1; ++i) h().frames(1);
  ASSERT_EQ(a().map_screen.open, 0);
  EXPECT_NE(wait_dialog("Update maps?", App::frames_per_second + 12), nullptr);
}

// While the archive comes in, the screen is dimmed, with the bar and its percentage; a size in the
// descriptor below the archive's shows no more than 100%.
TEST_F(MapUpdate, TheOverlayShowsTheProgressUpToAHundred) {
  install_then_serve_edition2();
  {
    std::string path = service.packs_dir() + "/north.trvo", text = read_file(path);
    KeyValueMap d;
    ASSERT_TRUE(map_read(text, d));
    d["zipFileSize"] = 500.0;  // half a megabyte: the archive is larger
    std::ofstream(path, std::ios::binary | std::ios::trunc) << map_write(d);
  }
  // Slow enough that a loaded machine still draws frames in the middle of the download.
  restart_service({"--slow-bytes-per-second", "400000"});
  relaunch();
  Dialog* ask = wait_dialog("Update maps?");
  ASSERT_NE(ask, nullptr);
  press(ask, true);
  ASSERT_TRUE(wait_log("Downloading the map update", 30));
  auto* u = a().world.find<PackUpdater>();
  ASSERT_NE(u, nullptr);
  int highest = 0;
  bool checked_pixels = false;
  while (a().world.exists<PackUpdater>() && !logged("Installed version 2")) {
    h().frames(1);
    highest = std::max(highest, u->progress);
    EXPECT_LE(u->progress, 100);
    if (u->progress > 20 && u->progress < 80 && !checked_pixels && u->overlay_alpha >= 0.6) {
      // The library's white behind is dimmed to 40 %; the bar is blue up to the percentage,
      // white after.
      Rgba dim = h().pixel(270, 900);
      EXPECT_NEAR(dim.r, 255 * 0.4, 3);
      int y = static_cast<int>(std::round(a().screen.h * 0.68)) + 3;
      Rgba left = h().pixel(static_cast<int>(a().screen.w * 0.16), y);
      Rgba right = h().pixel(static_cast<int>(a().screen.w * 0.84), y);
      EXPECT_NEAR(left.b, 251, 3);
      EXPECT_NEAR(left.r, 21, 3);
      EXPECT_NEAR(right.r, 255, 3);
      checked_pixels = true;
    }
  }
  EXPECT_TRUE(checked_pixels) << "the download was too quick to be seen";
  EXPECT_EQ(highest, 100);
  ASSERT_TRUE(wait_updater_gone());
  h().frames(1);
  EXPECT_EQ(h().pixel(270, 900).r, 255) << "the overlay is gone";
}

// However slowly the new edition comes, the overlay's Cancel (or BACK) ends the update: the
// download stops, nothing of it stays, the installed edition is untouched and the library takes
// touches.
class UpdateLeft : public MapUpdate, public ::testing::WithParamInterface<bool> {};

TEST_P(UpdateLeft, DuringTheDownloadKeepsTheInstalledEdition) {
  bool by_cancel = GetParam();
  install_then_serve_edition2();
  // Below the client's floor of 1 KiB a second: the descriptor still comes within seconds.
  restart_service({"--slow-bytes-per-second", "900"});
  relaunch();
  Dialog* ask = wait_dialog("Update maps?", 200000);
  ASSERT_NE(ask, nullptr);
  press(ask, true);
  ASSERT_TRUE(wait_log("Downloading the map update", 30));
  auto* u = a().world.find<PackUpdater>();
  ASSERT_NE(u, nullptr);
  for (int i = 0; i < 600 && !exists("data.zip.part"); ++i) h().frames(1);
  ASSERT_TRUE(exists("data.zip.part"));
  h().frames(12);
  ASSERT_TRUE(u->shows_cancel());
  auto cancel = u->cancel_place();
  int white = 0;
  for (int y = static_cast<int>(cancel.y - cancel.half_h); y < cancel.y + cancel.half_h; ++y)
    for (int x = static_cast<int>(cancel.x - cancel.half_w); x < cancel.x + cancel.half_w; ++x)
      white += h().pixel(x, y).r > 200;
  EXPECT_GT(white, 20) << "Cancel is drawn where it is pressed";
  if (by_cancel)
    h().tap(static_cast<float>(cancel.x), static_cast<float>(cancel.y));
  else
    h().back();
  EXPECT_EQ(a().http().active(), 0u);
  ASSERT_TRUE(wait_updater_gone(100));
  EXPECT_TRUE(logged("Map update cancelled"));
  EXPECT_EQ(a().input_gate.free, 1);
  EXPECT_FALSE(exists("data.zip.part"));
  EXPECT_FALSE(exists("data.zip"));
  EXPECT_FALSE(files::exists(incoming_maps_folder(a().storage.save_location)));
  expect_edition1_intact();
}

INSTANTIATE_TEST_SUITE_P(By, UpdateLeft, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Cancel" : "Back"); });

TEST_F(MapUpdate, NothingIsOfferedWhileTheSettingsCannotReachTheDisk) {
  install_then_serve_edition2();
  ASSERT_NE(wait_dialog("Update maps?"), nullptr);
  for (Dialog* d : a().world.all<Dialog>()) a().world.destroy(d);
  for (PackUpdater* u : a().world.all<PackUpdater>()) a().world.destroy(u);
  a().store.write_to_disk = false;
  a().world.create<PackUpdater>()->check();
  EXPECT_FALSE(a().world.exists<PackUpdater>());
  EXPECT_TRUE(logged("the settings cannot be saved until the next start"));
}

// The stored link goes to the validation service form-encoded: a link whose folder holds a
// percent sign ("a%41", written "a%2541") reaches the service as it is, not decoded once more.
TEST_F(MapUpdate, TheValidationFormCarriesTheLinkAsItIs) {
  install_then_serve_edition2();
  std::filesystem::create_directories(service.packs_dir() + "/a%41");
  for (const char* f : {"north.trvo", "north.zip"})
    std::filesystem::copy_file(service.packs_dir() + "/" + f, service.packs_dir() + "/a%41/" + f);
  std::string moved = service.url("/packs/a%2541/north.trvo");
  store_save_key("data", "urlJSON", moved);
  relaunch();
  ASSERT_EQ(a().facts.descriptor_url, moved);
  EXPECT_NE(wait_dialog("Update maps?"), nullptr) << "the service found the link's pack";
}

}  // namespace
