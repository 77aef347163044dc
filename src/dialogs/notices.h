#pragma once
#include <string>

// The inbox table `tables.inbox_notices`: id, title, text, style, read flag, link; oldest first.

// Adds a notice unless one with the same id is stored (read or not), then saves the table.
void add_notice(const std::string& id, const std::string& title, const std::string& text,
                const std::string& style, const std::string& link);
void save_notices();
// Asks the inbox badge, when it exists, to recount on the next frame.
void request_inbox_recount();

// The notices a launch brings: the rating question at the launch counts that ask for it, the
// platforms notice at the tenth.
void queue_launch_notices();
// The first run's welcome notice, counted on the badge.
void add_welcome_notice();
