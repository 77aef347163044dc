#pragma once

// Removes everything the app writes in its data folder: the settings store with the copies of
// damaged stores kept beside it, the maps with their drawings and any download, the updater's
// "Update" folder and its backups of drawings and notes ("Backups"). Logs each part; the caller
// restarts the app, whose start-up makes the folders anew as on a first run.
void remove_app_data();
