// The browser's side of the web backend (linked with --js-library): requests with the Fetch API,
// the app's data folder kept in IndexedDB, and the page's events. Everything here runs on the
// page's main thread; C++ is called back through the functions fetch_http.cpp, web_storage.cpp
// and web_page.cpp export.
mergeInto(LibraryManager.library, {
  // Requests. One entry per running request: its AbortController and its timers.
  $TerravoFetch: {
    next: 1,
    live: {},
    clear: function(r) {
      clearTimeout(r.connectTimer);
      clearTimeout(r.stallTimer);
    },
    end: function(handle, code) {
      var r = TerravoFetch.live[handle];
      if (!r) return;
      TerravoFetch.clear(r);
      delete TerravoFetch.live[handle];
      _terravo_fetch_end(r.client, r.id, code);
    },
    // Codes the C++ side turns into words: 0 the body is complete, 1 the server could not be
    // reached, 2 it did not answer or stalled past the limit, 3 the body broke off, 4 a redirect
    // came (only to a request that stops at one).
    fail: function(handle, r, code) {
      if (r.done) return;
      r.done = true;
      r.controller.abort();
      TerravoFetch.end(handle, code);
    },
    stall: function(handle, r) {
      clearTimeout(r.stallTimer);
      r.stallTimer = setTimeout(() => TerravoFetch.fail(handle, r, 2), r.stallMs);
    },
    headerText: function(response) {
      var lines = '';
      response.headers.forEach((value, name) => { lines += name + ': ' + value + '\n'; });
      return lines;
    },
    pump: async function(handle, r, response) {
      var reader = response.body ? response.body.getReader() : null;
      try {
        for (;;) {
          if (!reader) break;
          var part = await reader.read();
          if (r.done) return;
          if (part.done) break;
          TerravoFetch.stall(handle, r);
          var bytes = part.value;
          if (!bytes.length) continue;
          var ptr = _malloc(bytes.length);
          HEAPU8.set(bytes, ptr);
          var go_on = _terravo_fetch_chunk(r.client, r.id, ptr, bytes.length);
          _free(ptr);
          if (!go_on) {
            r.done = true;
            r.controller.abort();
            TerravoFetch.end(handle, 0);
            return;
          }
        }
      } catch (e) {
        if (!r.done) TerravoFetch.fail(handle, r, 3);
        return;
      }
      if (r.done) return;
      r.done = true;
      TerravoFetch.end(handle, 0);
    },
  },

  terravo_fetch_start__deps: ['$TerravoFetch', 'malloc', 'free'],
  // With stopAtRedirect a redirect ends the request (code 4): the page cannot see where it points.
  terravo_fetch_start: function(client, id, url, method, headers, body, connectMs, stallMs,
                                stopAtRedirect) {
    var handle = TerravoFetch.next++;
    var r = {
      client: client,
      id: id,
      controller: new AbortController(),
      done: false,
      stallMs: stallMs,
    };
    TerravoFetch.live[handle] = r;
    var init = {
      method: UTF8ToString(method),
      headers: {},
      signal: r.controller.signal,
      redirect: stopAtRedirect ? 'manual' : 'follow',
      cache: 'no-store',
      credentials: 'same-origin',
    };
    UTF8ToString(headers).split('\n').forEach((line) => {
      var colon = line.indexOf(':');
      if (colon > 0) init.headers[line.slice(0, colon).trim()] = line.slice(colon + 1).trim();
    });
    var text = UTF8ToString(body);
    if (init.method === 'POST') init.body = text;
    r.connectTimer = setTimeout(() => TerravoFetch.fail(handle, r, 2), connectMs);
    fetch(UTF8ToString(url), init).then((response) => {
      if (r.done) return;
      clearTimeout(r.connectTimer);
      if (response.type === 'opaqueredirect') {
        r.done = true;
        TerravoFetch.end(handle, 4);
        return;
      }
      TerravoFetch.stall(handle, r);
      var lines = TerravoFetch.headerText(response);
      var size = lengthBytesUTF8(lines) + 1;
      var ptr = _malloc(size);
      stringToUTF8(lines, ptr, size);
      var go_on = _terravo_fetch_headers(r.client, r.id, response.status, ptr);
      _free(ptr);
      if (!go_on) {
        r.done = true;
        r.controller.abort();
        TerravoFetch.end(handle, 0);
        return;
      }
      TerravoFetch.pump(handle, r, response);
    }, () => TerravoFetch.fail(handle, r, 1));
    return handle;
  },

  // Stops a request without a word to C++.
  terravo_fetch_abort__deps: ['$TerravoFetch'],
  terravo_fetch_abort: function(handle) {
    var r = TerravoFetch.live[handle];
    if (!r) return;
    r.done = true;
    TerravoFetch.clear(r);
    delete TerravoFetch.live[handle];
    r.controller.abort();
  },

  terravo_page_origin__deps: ['malloc'],
  terravo_page_origin: function() {
    var origin = typeof location == 'object' ? location.origin : '';
    var size = lengthBytesUTF8(origin) + 1;
    var ptr = _malloc(size);
    stringToUTF8(origin, ptr, size);
    return ptr;
  },

  // The data folder in IndexedDB. A write asks for a sync; syncs never overlap: one asked for
  // while another runs starts when that one ends and covers every write before it.
  $TerravoStore: {
    running: false,
    asked: 0,      // the latest sync asked for
    done: 0,       // the latest sync whose writes are in IndexedDB
    failed: '',
    retries: 0,     // runs again of the copy that failed
    retryLimit: 3,
    free: -1,
    run: function() {
      if (TerravoStore.leaving || TerravoStore.running || TerravoStore.done >= TerravoStore.asked)
        return;
      TerravoStore.running = true;
      var covers = TerravoStore.asked;
      var started = TerravoStore.runningSince = Date.now();
      FS.syncfs(false, (err) => {
        TerravoStore.running = false;
        // A file removed while the copy walked the folder fails it: the copy runs again, a
        // moment later, before its writes are reported.
        if (err && !TerravoStore.leaving && TerravoStore.retries < TerravoStore.retryLimit) {
          TerravoStore.retries += 1;
          console.log('terravo: copy to IndexedDB failed (' + err + '), trying again');
          setTimeout(TerravoStore.run, 200 * TerravoStore.retries);
          return;
        }
        TerravoStore.retries = 0;
        if (!err) TerravoStore.keptUpTo = started;
        if (!err) TerravoStore.dropTaken();
        TerravoStore.failed = err ? String(err && err.message ? err.message : err) : '';
        if (err) console.error('terravo: the data could not be kept in the browser: ' + err);
        TerravoStore.done = covers;
        _terravo_storage_synced(covers, err ? 0 : 1);
        TerravoStore.estimate();
        TerravoStore.run();
      });
    },
    keptUpTo: 0,  // files changed before this time (ms) are in IndexedDB
    runningSince: 0,  // when the copy that runs began
    leaving: false,  // the page is being left: only putChanged may still reach IndexedDB
    // Puts every file changed since the last whole copy into IndexedDB at once, in transactions
    // begun before this returns: a page that is being left has no time for a whole copy, which
    // first reads what IndexedDB holds. The files changed since a copy that is still running
    // began also go to the database of the leaving save, where that copy's transaction (a large
    // map's) does not hold them up; the next start takes them from there (takeLeavingSave).
    putChanged: function() {
      var db = IDBFS.dbs['/data'];
      var since = TerravoStore.keptUpTo - 1000;
      var changed = [], after = [];
      var runningSince = TerravoStore.running ? TerravoStore.runningSince : Infinity;
      var walk = (path) => {
        var stat = FS.stat(path);
        if (FS.isDir(stat.mode)) {
          FS.readdir(path).forEach((name) => {
            if (name !== '.' && name !== '..') walk(path + '/' + name);
          });
        }
        if (stat.mtime.getTime() < since) return;
        IDBFS.loadLocalEntry(path, (err, entry) => {
          if (err) return;
          changed.push([path, entry]);
          if (stat.mtime.getTime() >= runningSince) after.push([path, entry]);
        });
      };
      var put = (db, name, files) => {
        if (!db || !files.length) return;
        var tx = db.transaction([name], 'readwrite');
        var store = tx.objectStore(name);
        files.forEach(([path, entry]) => store.put(entry, path));
        // Committed now, not when the page's event loop next turns: it may not turn again.
        if (tx.commit) tx.commit();
      };
      try {
        walk('/data');
        put(TerravoStore.side, TerravoStore.sideStore, after);
        put(db, IDBFS.DB_STORE_NAME, changed);
      } catch (e) {
        console.error('terravo: the data could not be kept in the browser: ' + e);
      }
    },
    // The database of the leaving save: the files a page put there as it was left.
    side: null,
    sideName: 'terravo-leaving-save',
    sideStore: 'files',
    taken: null,  // [path, time] of the files taken from it, dropped there once kept in the data's
    // Before the app starts: the files of the last leaving save that are newer than the data
    // folder's (their copy to the data's database did not land) go into the folder; `done` then
    // runs, also when there is no such database.
    takeLeavingSave: function(done) {
      if (typeof indexedDB != 'object') return done();
      var open = indexedDB.open(TerravoStore.sideName, 1);
      open.onupgradeneeded = () => open.result.createObjectStore(TerravoStore.sideStore);
      open.onerror = () => done();
      open.onsuccess = () => {
        var db = TerravoStore.side = open.result;
        var saved = [];
        var tx = db.transaction([TerravoStore.sideStore], 'readonly');
        tx.objectStore(TerravoStore.sideStore).openCursor().onsuccess = (e) => {
          var c = e.target.result;
          if (!c) return;
          saved.push([c.key, c.value]);
          c.continue();
        };
        tx.onabort = tx.onerror = () => done();
        tx.oncomplete = () => {
          var taken = [], stale = [];
          saved.sort((a, b) => a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0);
          saved.forEach(([path, entry]) => {
            var time = new Date(entry.timestamp).getTime(), local = -1;
            try {
              local = FS.stat(path).mtime.getTime();
            } catch (e) {}
            if (local >= time) return stale.push([path, time]);
            IDBFS.storeLocalEntry(path, entry, (err) => {
              if (err) console.error('terravo: the last save could not be read back: ' + err);
              else taken.push([path, time]);
            });
          });
          TerravoStore.drop(stale);
          TerravoStore.taken = taken.length ? taken : null;
          done();
        };
      };
    },
    // After a whole copy that holds what was taken from the leaving save.
    dropTaken: function() {
      var taken = TerravoStore.taken;
      TerravoStore.taken = null;
      if (taken) TerravoStore.drop(taken);
    },
    // Drops files from the leaving save, unless a later leaving put a newer copy there.
    drop: function(files) {
      if (!files.length || !TerravoStore.side) return;
      var store = TerravoStore.side.transaction([TerravoStore.sideStore], 'readwrite')
          .objectStore(TerravoStore.sideStore);
      files.forEach(([path, time]) => {
        var get = store.get(path);
        get.onsuccess = () => {
          if (get.result && new Date(get.result.timestamp).getTime() === time) store.delete(path);
        };
      });
    },
    estimate: function() {
      if (typeof navigator != 'object' || !navigator.storage || !navigator.storage.estimate) return;
      navigator.storage.estimate().then((e) => {
        if (e && typeof e.quota == 'number') {
          TerravoStore.free = Math.max(0, e.quota - (e.usage || 0));
          _terravo_storage_free(TerravoStore.free);
        }
      }, () => {});
    },
  },

  terravo_storage_sync__deps: ['$TerravoStore', '$FS', '$IDBFS'],
  terravo_storage_sync: function(number) {
    if (number > TerravoStore.asked) TerravoStore.asked = number;
    TerravoStore.run();
  },

  terravo_storage_estimate__deps: ['$TerravoStore'],
  terravo_storage_estimate: function() { TerravoStore.estimate(); },

  // The page: what the browser says about the device and its network, the clipboard, links.
  $TerravoPage: {
    clipboardAsk: 0,
  },

  terravo_page_user_agent__deps: ['malloc'],
  terravo_page_user_agent: function() {
    var ua = typeof navigator == 'object' ? navigator.userAgent +
        (navigator.maxTouchPoints > 1 && /Macintosh/.test(navigator.userAgent) ? ' iPad' : '') : '';
    var size = lengthBytesUTF8(ua) + 1;
    var ptr = _malloc(size);
    stringToUTF8(ua, ptr, size);
    return ptr;
  },

  terravo_page_online: function() {
    return typeof navigator != 'object' || navigator.onLine !== false ? 1 : 0;
  },

  terravo_page_open_tab: function(url) {
    // With noopener the browser hands back no window even when it opened one.
    window.open(UTF8ToString(url), '_blank', 'noopener');
    return 1;
  },

  terravo_page_clipboard_write: function(text) {
    var t = UTF8ToString(text);
    if (navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(t).catch(() => {});
  },

  // Asks for the clipboard's text and returns the read's number (0: the page cannot read it); the
  // answer comes back through terravo_page_clipboard_text, or terravo_page_clipboard_refused.
  terravo_page_clipboard_read__deps: ['$TerravoPage', 'malloc', 'free'],
  terravo_page_clipboard_read: function() {
    if (!navigator.clipboard || !navigator.clipboard.readText) return 0;
    var ask = ++TerravoPage.clipboardAsk;
    var give = (t) => {
      var size = lengthBytesUTF8(t) + 1;
      var ptr = _malloc(size);
      stringToUTF8(t, ptr, size);
      _terravo_page_clipboard_text(ask, ptr);
      _free(ptr);
    };
    navigator.clipboard.readText().then(give, () => _terravo_page_clipboard_refused(ask));
    return ask;
  },

  // The browser's BACK: one history entry of our own stands over the page, and going back from
  // it comes here as BACK and puts it back, so that the page itself is never left by BACK.
  terravo_page_watch__deps: ['$Browser', '$TerravoStore', 'malloc', 'free'],
  terravo_page_watch: function() {
    var push = (kind) => _terravo_page_event(kind);
    if (!history.state || !history.state.terravo) history.pushState({terravo: 1}, '');
    window.addEventListener('popstate', () => {
      history.pushState({terravo: 1}, '');
      push(1);
    });
    window.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        push(1);
      }
    }, true);
    // A hidden page gets no animation frames: the frame that saves runs here and now.
    var step = () => {
      _terravo_page_saving(1);
      try {
        if (Browser.mainLoop.func) Browser.mainLoop.runIter(Browser.mainLoop.func);
      } finally {
        _terravo_page_saving(0);
      }
    };
    document.addEventListener('visibilitychange', () => {
      var hidden = document.visibilityState === 'hidden';
      push(hidden ? 2 : 3);
      if (hidden) step();
    });
    window.addEventListener('pagehide', () => {
      push(4);
      TerravoStore.leaving = true;
      step();
      TerravoStore.putChanged();
    });
    // The app draws at the screen size it started with. When the phone turns (or the window
    // changes its shape), the page starts again at the new size; leaving it saves everything.
    // An app that was unlocked comes back unlocked, with its map (web_pre.js reads the note).
    var started = [innerWidth, innerHeight];
    var turned = 0;
    window.addEventListener('resize', () => {
      clearTimeout(turned);
      turned = setTimeout(() => {
        var was = started[0] > started[1], now = innerWidth > innerHeight;
        if (was === now) return;
        var note = UTF8ToString(_terravo_page_resume_note());
        try {
          if (note) sessionStorage.setItem('terravo-turned', JSON.stringify({at: Date.now(), map: note}));
        } catch (e) {}
        location.reload();
      }, 300);
    });
    // A page kept by the browser's back-forward cache comes back with an app that has quit.
    window.addEventListener('pageshow', (e) => {
      if (e.persisted) location.reload();
    });
    // What the user pastes into the page is the clipboard's text, no permission asked.
    window.addEventListener('paste', (e) => {
      var t = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
      var size = lengthBytesUTF8(t) + 1;
      var ptr = _malloc(size);
      stringToUTF8(t, ptr, size);
      _terravo_page_clipboard_text(0, ptr);
      _free(ptr);
    });
    window.addEventListener('online', () => push(5));
    window.addEventListener('offline', () => push(6));
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
  },
});
