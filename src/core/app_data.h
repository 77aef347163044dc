#pragma once

// Removes everything the app writes in its data folder: the settings store with the copies of
// damaged stores kept beside it, the maps with their drawings and any download, the updater's
// download, its "Update" folder and its backups of drawings and notes ("Backups"). Logs each
// part.
void remove_app_data();
// "Delete all app data" and the debug panel's RESET ALL: everything removed, whatever the
// catalogue holds, and the app restarted, whose start-up makes the folders anew as on a first
// run.
void delete_all_app_data();
