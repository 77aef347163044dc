#pragma once
#include <string>

// One thing wrong with a pack, as a user of the app would meet it.
struct PackProblem {
  enum class Kind {
    descriptor_name,       // the file name does not end in ".trvo"
    not_a_descriptor,      // unreadable, or not a key-value map in the app's form
    missing_key,           // one of the required keys is absent
    bad_key,               // a key of the wrong kind or with a value the app refuses
    bad_table,             // the catalogue or section table does not read or has the wrong width
    maps_count,            // "maps" differs from the catalogue's rows
    zip_size,              // "zipFileSize" differs from the archive's size
    bad_password_hash,     // a hash-form password that does not parse
    missing_archive,       // no archive twin beside the descriptor
    archive_refused,       // the app's extractor would refuse the archive
    no_map_images,         // no map image at the archive's top level: the app refuses it
    row_without_file,      // a catalogue row with no file name
    file_not_in_archive,   // a row's file is not at the archive's top level, case included
    duplicate_file,        // two rows name one file
    unnamed_file,          // an archive file no row names
    file_in_folder,        // an archive file inside a folder, never a map
    section_not_in_table,  // a row's section is not in the section table
    duplicate_section,     // the section table names a section twice
    rows_not_grouped,      // rows not grouped by section in section-table order
    empty_section,         // a section without rows
    bad_dnc_list,          // a Do-Not-Call cell that is not a 3-column table
    image_not_decoded,     // not a JPEG or PNG, or damaged
    image_too_large,       // a side over the largest texture
  };
  Kind kind;
  std::string message;
};

const char* problem_kind_name(PackProblem::Kind kind);
