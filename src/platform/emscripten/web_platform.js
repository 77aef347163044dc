// Stub until the page's JavaScript half of the backends lands (see README.md here).
mergeInto(LibraryManager.library, {});
