// The browser edition's HTTP client and data folder in a real browser, through the probe page
// (tests/web/probe), against two local servers: the page's own (with a pack proxy) and another.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {launch} = require('./browser');
const {start, fileBytes} = require('./test_server');
const {startService} = require('./service');

const probeDir = process.env.TERRAVO_PROBE_DIR;

let browser, page, own, other;

async function openProbe(options = {}, at = own.origin + '/probe.html') {
  page = await browser.newPage();
  page.on('console', (m) => { if (process.env.TERRAVO_WEB_VERBOSE) console.log('page:', m.text()); });
  await page.goto(at);
  await page.waitForFunction(() => Module.ready === true, {timeout: 20000});
  await page.evaluate((o) => {
    Module._probe_client(o.timeout || 0, o.textCap || 0, o.free === undefined ? -1 : o.free);
    Module._probe_keep_writes();
    window.frames_ = setInterval(() => Module._probe_poll(), 16);
  }, options);
}

// Starts a request and waits for its final report; returns every report it got.
async function request(url, saveTo = '', form = '', expected = -1) {
  return page.evaluate(async (url, saveTo, form, expected) => {
    const id = Module.ccall('probe_start', 'number', ['string', 'string', 'string', 'number'],
      [url, saveTo, form, expected]);
    const mine = () => Module.reports.filter((r) => r.id === id);
    for (let i = 0; i < 3000; ++i) {
      if (mine().some((r) => r.state !== 'progress')) break;
      await new Promise((r) => setTimeout(r, 10));
    }
    return mine();
  }, url, saveTo, form, expected);
}

async function fileInPage(p) {
  return page.evaluate((p) => {
    try {
      return Array.from(Module.FS.readFile(p));
    } catch (e) {
      return null;
    }
  }, p);
}

// A file's text as IndexedDB holds it for the data folder, or null.
async function inIndexedDb(p) {
  return page.evaluate((p) => new Promise((resolve) => {
    const open = indexedDB.open('/data');
    open.onsuccess = () => {
      const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get(p);
      get.onsuccess = () => {
        const v = get.result;
        resolve(v && v.contents ? new TextDecoder().decode(v.contents) : null);
        open.result.close();
      };
      get.onerror = () => resolve(null);
    };
    open.onerror = () => resolve(null);
  }), p);
}

function finalOf(reports) {
  const last = reports[reports.length - 1];
  assert.ok(last && last.state !== 'progress', 'a final report: ' + JSON.stringify(reports));
  assert.strictEqual(reports.filter((r) => r.state !== 'progress').length, 1);
  return last;
}

test.before(async () => {
  assert.ok(probeDir && fs.existsSync(path.join(probeDir, 'probe.js')),
    'TERRAVO_PROBE_DIR holds the built probe page');
  other = await start({});
  own = await start({root: probeDir, proxyTo: true});
  browser = await launch();
});

test.after(async () => {
  if (browser) await browser.close();
  if (own) await own.close();
  if (other) await other.close();
});

test.describe('downloads to a file', () => {
  test.before(async () => openProbe({timeout: 2}));
  test.after(async () => page.close());

  test('a whole file arrives byte for byte, with progress that never goes back', async () => {
    const size = 3 * 1024 * 1024 + 17;
    const reports = await request(own.origin + `/file?size=${size}&seed=3`, '/data/a.zip');
    const last = finalOf(reports);
    assert.strictEqual(last.state, 'done', last.error);
    assert.strictEqual(last.saved, '/data/a.zip');
    assert.strictEqual(last.bytes, size);
    assert.strictEqual(last.total, size);
    const progress = reports.filter((r) => r.state === 'progress').map((r) => r.bytes);
    assert.deepStrictEqual(progress, [...progress].sort((a, b) => a - b));
    assert.deepStrictEqual(Buffer.from(await fileInPage('/data/a.zip')), fileBytes(size, 3));
    assert.strictEqual(await fileInPage('/data/a.zip.part'), null);
  });

  test('a transfer that breaks off resumes with Range and If-Range', async () => {
    const size = 200000;
    own.log.length = 0;
    const last = finalOf(await request(own.origin + `/file?size=${size}&seed=4&break=70000`,
      '/data/b.zip'));
    assert.strictEqual(last.state, 'done', last.error);
    assert.deepStrictEqual(Buffer.from(await fileInPage('/data/b.zip')), fileBytes(size, 4));
    const asks = own.log.filter((l) => l.path === '/file');
    assert.strictEqual(asks.length, 2, JSON.stringify(asks));
    assert.strictEqual(asks[0].range, '');
    assert.match(asks[1].range, /^bytes=\d+-$/);
    assert.ok(Number(/\d+/.exec(asks[1].range)[0]) > 0);
    assert.strictEqual(asks[1].ifRange, '"v4"');
  });

  test('a file that changed on the server while broken off is fetched whole again', async () => {
    const size = 150000;
    const last = finalOf(await request(
      own.origin + `/file?size=${size}&seed=5&break=60000&changeAfter=1`, '/data/c.zip'));
    assert.strictEqual(last.state, 'done', last.error);
    assert.deepStrictEqual(Buffer.from(await fileInPage('/data/c.zip')), fileBytes(size, 6));
  });

  test('a file that keeps breaking off fails after the resumes, leaving nothing', async () => {
    const last = finalOf(await request(
      own.origin + '/file?size=100000&seed=7&break=1000&breaks=9', '/data/d.zip'));
    assert.strictEqual(last.state, 'failed');
    assert.strictEqual(last.error, 'The connection to the server broke off');
    assert.strictEqual(await fileInPage('/data/d.zip'), null);
    assert.strictEqual(await fileInPage('/data/d.zip.part'), null);
  });

  test('an error status fails the download with the status in words', async () => {
    const last = finalOf(await request(own.origin + '/missing.zip', '/data/e.zip'));
    assert.strictEqual(last.state, 'failed');
    assert.strictEqual(last.error, 'The server answered HTTP 404');
    assert.strictEqual(await fileInPage('/data/e.zip.part'), null);
  });

  test('a cancelled download reports nothing more and leaves no part file', async () => {
    const result = await page.evaluate(async (url) => {
      const id = Module.ccall('probe_start', 'number', ['string', 'string', 'string', 'number'],
        [url, '/data/f.zip', '', -1]);
      while (!Module.reports.some((r) => r.id === id && r.bytes > 0))
        await new Promise((r) => setTimeout(r, 10));
      Module._probe_cancel(id);
      const seen = Module.reports.filter((r) => r.id === id).length;
      await new Promise((r) => setTimeout(r, 500));
      let part = true;
      try { Module.FS.stat('/data/f.zip.part'); } catch (e) { part = false; }
      return {seen, after: Module.reports.filter((r) => r.id === id).length, part,
        active: Module._probe_active()};
    }, own.origin + '/file?size=1000000&stall=40000');
    assert.strictEqual(result.after, result.seen);
    assert.strictEqual(result.part, false);
    assert.strictEqual(result.active, 0);
  });

  test('the network going off fails a running download at once', async () => {
    const result = await page.evaluate(async (url) => {
      const id = Module.ccall('probe_start', 'number', ['string', 'string', 'string', 'number'],
        [url, '/data/g.zip', '', -1]);
      while (!Module.reports.some((r) => r.id === id && r.bytes > 0))
        await new Promise((r) => setTimeout(r, 10));
      Module._probe_network(0);
      await new Promise((r) => setTimeout(r, 100));
      Module._probe_network(1);
      return Module.reports.filter((r) => r.id === id && r.state !== 'progress');
    }, own.origin + '/file?size=1000000&stall=40000');
    assert.strictEqual(result.length, 1);
    assert.strictEqual(result[0].error, 'No internet connection');
    assert.strictEqual(await fileInPage('/data/g.zip.part'), null);
  });

  test('a stalled transfer and a silent server fail in time', async () => {
    const stalled = finalOf(await request(own.origin + '/file?size=100000&stall=10', '/data/h.zip'));
    assert.strictEqual(stalled.error, 'The server did not answer in time');
    const silent = finalOf(await request(own.origin + '/silent'));
    assert.strictEqual(silent.error, 'The server did not answer in time');
  });
});

test.describe('text requests', () => {
  test.before(async () => openProbe({timeout: 5, textCap: 1000}));
  test.after(async () => page.close());

  test('answers come back whole, any status; POST sends the form', async () => {
    const ok = finalOf(await request(own.origin + '/text?size=1000'));
    assert.strictEqual(ok.state, 'done');
    assert.strictEqual(ok.body, 't'.repeat(1000));
    const missing = finalOf(await request(own.origin + '/text?size=3&status=404'));
    assert.strictEqual(missing.state, 'done');
    assert.strictEqual(missing.status, 404);
    const form = finalOf(await request(own.origin + '/form', '', 'a=b%20c'));
    assert.strictEqual(form.body, 'got application/x-www-form-urlencoded a=b%20c');
  });

  test('an answer above the cap fails, announced or not', async () => {
    for (const q of ['size=1001', 'size=5000&chunked=1']) {
      const r = finalOf(await request(own.origin + '/text?' + q));
      assert.strictEqual(r.state, 'failed', q);
      assert.strictEqual(r.error, "The server's answer is too large", q);
    }
  });

  test('links elsewhere go through the page service\'s pack proxy', async () => {
    own.log.length = 0;
    other.log.length = 0;
    const link = other.origin + '/file?size=5000&seed=9';
    const last = finalOf(await request(link, '/data/p.zip'));
    assert.strictEqual(last.state, 'done', last.error);
    assert.deepStrictEqual(Buffer.from(await fileInPage('/data/p.zip')), fileBytes(5000, 9));
    const proxied = own.log.filter((l) => l.path === '/0/fetch');
    assert.strictEqual(proxied.length, 1);
    assert.strictEqual(new URLSearchParams(proxied[0].query).get('url'), link);
    assert.strictEqual(other.log.filter((l) => l.path === '/file').length, 1);
  });

  test('a server that cannot be reached and a link that is no web link fail in words', async () => {
    const closed = await start({});
    const origin = closed.origin;
    await closed.close();
    // Through the proxy a refused connection comes back as the proxy's 502.
    const refused = finalOf(await request(origin.replace('127.0.0.1', 'localhost') + '/x'));
    assert.ok(refused.state === 'done' ? refused.status === 502 : refused.error === 'Could not reach the server');
    const ftp = finalOf(await request('ftp://127.0.0.1/x'));
    assert.strictEqual(ftp.error, 'Only http and https links can be opened');
  });
});

test.describe('free space', () => {
  test.before(async () => openProbe({free: 3000000}));
  test.after(async () => page.close());

  test('a download larger than the room left fails before it writes', async () => {
    own.log.length = 0;
    const early = finalOf(await request(own.origin + '/file?size=100', '/data/s.zip', '', 5000000));
    assert.strictEqual(early.error, 'Not enough free space: the pack needs 5 MB');
    assert.strictEqual(own.log.length, 0);
    const announced = finalOf(await request(own.origin + '/file?size=4000000', '/data/s.zip'));
    assert.strictEqual(announced.error, 'Not enough free space: the pack needs 4 MB');
    assert.strictEqual(await fileInPage('/data/s.zip.part'), null);
  });
});

test.describe('the data folder in IndexedDB', () => {
  test.after(async () => page.close());

  test('a write on a thread returns once IndexedDB holds it, and a reload finds it', async () => {
    await openProbe();
    // Copies to IndexedDB take 300 ms longer than they would, so that a writer that did not wait
    // for its copy would come back before the copy ends.
    await page.evaluate(() => {
      const real = Module.FS.syncfs;
      Module.syncEnds = [];
      Module.FS.syncfs = (populate, done) => real.call(Module.FS, populate, (err) =>
        setTimeout(() => { Module.syncEnds.push(performance.now()); done(err); }, 300));
    });
    for (const text of ['first', 'second']) {
      const w = await page.evaluate(async (text) => {
        const before = Module.threadWrites.length;
        Module.ccall('probe_write_on_thread', null, ['string', 'string'], ['/data/store.ini', text]);
        while (Module.threadWrites.length === before) await new Promise((r) => setTimeout(r, 1));
        return {...Module.threadWrites[before], ends: Module.syncEnds.slice()};
      }, text);
      assert.strictEqual(w.ok, 1);
      assert.ok(w.ends.length > 0 && w.ends[w.ends.length - 1] <= w.at,
        'the write came back before its copy to IndexedDB ended: ' + JSON.stringify(w));
      assert.strictEqual(await inIndexedDb('/data/store.ini'), text);
    }
    assert.strictEqual(await page.evaluate(() => Module.ccall('probe_write', 'number',
      ['string', 'string'], ['/data/notes.txt', 'kept'])), 1);
    await page.reload();
    await page.waitForFunction(() => Module.ready === true);
    const back = await fileInPage('/data/store.ini');
    assert.strictEqual(Buffer.from(back).toString(), 'second');
    assert.strictEqual(Buffer.from(await fileInPage('/data/notes.txt')).toString(), 'kept');
    // The browser's estimate of the room left arrives a moment after the client starts.
    await page.evaluate(() => Module._probe_client(0, 0, -1));
    await page.waitForFunction(() => Module._probe_free_bytes() > 0, {timeout: 5000});
  });

  test('a copy to IndexedDB that fails runs again, and the write lands before it returns', async () => {
    // The first copy fails as it does when a file goes while the copy walks the folder.
    await page.evaluate(() => {
      Module._probe_keep_writes();
      const real = Module.FS.syncfs;
      Module.failedCopies = 0;
      Module.FS.syncfs = (populate, done) => {
        if (Module.failedCopies++ === 0) return setTimeout(() => done(new Error('FS error')), 0);
        return real.call(Module.FS, populate, done);
      };
    });
    const w = await page.evaluate(async () => {
      const before = Module.threadWrites.length;
      Module.ccall('probe_write_on_thread', null, ['string', 'string'], ['/data/again.txt', 'landed']);
      while (Module.threadWrites.length === before) await new Promise((r) => setTimeout(r, 1));
      return Module.threadWrites[before];
    });
    assert.strictEqual(w.ok, 1);
    assert.ok(await page.evaluate(() => Module.failedCopies) >= 2, 'the copy ran again');
    assert.strictEqual(await inIndexedDb('/data/again.txt'), 'landed');
  });
});

test.describe('through terravo-service and its pack proxy', () => {
  let service;
  test.before(async () => {
    // Two chains of redirects ending at own.zip: /r/five1.zip with five, /r/six1.zip with six.
    const chains = [];
    for (const [name, n] of [['five', 5], ['six', 6]])
      for (let i = 1; i <= n; ++i)
        chains.push('--fault-redirect', `/r/${name}${i}.zip`,
          i === n ? '/packs/own.zip' : `/r/${name}${i + 1}.zip`);
    service = await startService({app: probeDir, args: chains,
      config: {allow_hosts: ['127.0.0.1', 'localhost', '::1']},
      packs: {'own.zip': fileBytes(300000, 11)}});
    await openProbe({timeout: 5}, service.origin + '/app/probe.html');
  });
  test.after(async () => {
    await page.close();
    await service.stop();
    service.remove();
  });

  test('a pack of the service itself comes straight from it', async () => {
    const last = finalOf(await request(service.origin + '/packs/own.zip', '/data/own.zip'));
    assert.strictEqual(last.state, 'done', last.error);
    assert.deepStrictEqual(Buffer.from(await fileInPage('/data/own.zip')), fileBytes(300000, 11));
    assert.match(service.requests(), /GET \/packs\/own\.zip /);
    assert.doesNotMatch(service.requests(), /\/0\/fetch/);
  });

  test('a chain of five redirects is followed, six fail as on the desktop, on any origin',
    async () => {
      const origins = [service.origin, service.origin.replace('127.0.0.1', 'localhost')];
      for (const origin of origins) {
        const five = finalOf(await request(origin + '/r/five1.zip', '/data/five.zip'));
        assert.strictEqual(five.state, 'done', origin + ': ' + five.error);
        assert.deepStrictEqual(Buffer.from(await fileInPage('/data/five.zip')), fileBytes(300000, 11));
        const six = finalOf(await request(origin + '/r/six1.zip', '/data/six.zip'));
        assert.strictEqual(six.error, 'The server redirected too many times', origin);
        assert.strictEqual(await fileInPage('/data/six.zip'), null);
      }
      // The page's own link that redirected was asked for again through the proxy, with the cap.
      assert.match(service.requests(), /GET \/r\/six1\.zip 302/);
      assert.match(service.requests(), new RegExp('GET /0/fetch\\?url=' +
        encodeURIComponent(service.origin + '/r/six1.zip').replace(/\./g, '\\.') + '&redirects=5 502'));
    });

  test('a pack elsewhere comes through the proxy, resumed with Range and If-Range', async () => {
    other.log.length = 0;
    const size = 400000;
    const link = other.origin + `/file.zip?size=${size}&seed=12&break=150000`;
    const last = finalOf(await request(link, '/data/far.zip'));
    assert.strictEqual(last.state, 'done', last.error);
    assert.deepStrictEqual(Buffer.from(await fileInPage('/data/far.zip')), fileBytes(size, 12));
    const asks = other.log.filter((l) => l.path === '/file.zip');
    assert.strictEqual(asks.length, 2, JSON.stringify(asks));
    assert.match(asks[1].range, /^bytes=[1-9]\d*-$/);
    assert.strictEqual(asks[1].ifRange, '"v12"');
    assert.match(service.requests(), /GET \/0\/fetch\?url=/);
  });
});

test.describe('the page around the app', () => {
  test.before(async () => {
    await openProbe();
    await page.evaluate(() => Module._probe_page());
    await page.waitForFunction(() => Module._probe_frames() > 3);
  });
  test.after(async () => page.close());

  const events = () => page.evaluate(() => Module.events.map((e) => e.kind));

  test('a hidden page goes to the background and saves at once; shown, it resumes', async () => {
    const other = await browser.newPage();
    await other.bringToFront();
    try {
      // Hidden pages get no animation frames: the save must have run in the event itself.
      const hidden = await page.evaluate(() => ({
        state: document.visibilityState, events: Module.events.slice(), frames: Module._probe_frames(),
      }));
      assert.strictEqual(hidden.state, 'hidden');
      const bg = hidden.events.filter((e) => e.kind === 'background');
      assert.strictEqual(bg.length, 1, JSON.stringify(hidden.events));
      assert.strictEqual(bg[0].saved, 1);
      assert.strictEqual(Buffer.from(await fileInPage('/data/saved.txt')).toString(),
        'background ' + bg[0].frame);
      for (let i = 0; i < 50 && await inIndexedDb('/data/saved.txt') !== 'background ' + bg[0].frame; ++i)
        await new Promise((r) => setTimeout(r, 100));
      assert.strictEqual(await inIndexedDb('/data/saved.txt'), 'background ' + bg[0].frame);
    } finally {
      await page.bringToFront();
      await other.close();
    }
    await page.waitForFunction(() => Module.events.some((e) => e.kind === 'resume'), {timeout: 5000});
  });

  test('BACK is the browser\'s back and Escape, and the page stays', async () => {
    const at = page.url();
    const before = (await events()).filter((k) => k === 'back').length;
    await page.evaluate(() => history.back());
    await page.waitForFunction((n) => Module.events.filter((e) => e.kind === 'back').length > n,
      {timeout: 5000}, before);
    await page.keyboard.press('Escape');
    await page.waitForFunction((n) => Module.events.filter((e) => e.kind === 'back').length > n + 1,
      {timeout: 5000}, before);
    // A second back is BACK again, not the page before this one.
    await page.evaluate(() => history.back());
    await page.waitForFunction((n) => Module.events.filter((e) => e.kind === 'back').length > n + 2,
      {timeout: 5000}, before);
    assert.strictEqual(page.url(), at);
  });

  test('the network state is the browser\'s', async () => {
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    const offline = (on) => cdp.send('Network.overrideNetworkState',
      {offline: on, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
    assert.strictEqual(await page.evaluate(() => Module._probe_network_available()), 1);
    await offline(true);
    assert.strictEqual(await page.evaluate(() => Module._probe_network_available()), 0);
    await offline(false);
    assert.strictEqual(await page.evaluate(() => Module._probe_network_available()), 1);
    await cdp.detach();
  });

  test('the clipboard is the browser\'s: what is copied and what is pasted', async () => {
    await browser.defaultBrowserContext().overridePermissions(own.origin,
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    await page.evaluate(() => Module.ccall('probe_clipboard_set', null, ['string'], ['Oak Road 12']));
    assert.strictEqual(await page.evaluate(() => navigator.clipboard.readText()), 'Oak Road 12');
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', 'pasted text');
      window.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data}));
    });
    const got = await page.evaluate(() => {
      const ptr = Module._probe_clipboard_get();
      const t = UTF8ToString(ptr);
      Module._free(ptr);
      return t;
    });
    assert.strictEqual(got, 'pasted text');
  });

  test('a link opens in a new tab', async () => {
    const link = other.origin + '/text?size=4';
    const opened = browser.waitForTarget((t) => t.url() === link, {timeout: 5000});
    await page.evaluate((link) => Module.ccall('probe_open_url', 'number', ['string'], [link]), link);
    const target = await opened;
    assert.strictEqual(target.type(), 'page');
    const tab = await target.page();
    if (tab) await tab.close();
    assert.strictEqual(await page.evaluate(() => Module.ccall('probe_open_url', 'number',
      ['string'], ['javascript:alert(1)'])), 0);
  });

  test('leaving the page quits with a save that the next visit finds', async () => {
    await page.goto('about:blank');
    await openProbe();
    const saved = Buffer.from(await fileInPage('/data/saved.txt') || []).toString();
    assert.match(saved, /^quit \d+$/);
  });

  test('the save of a page left during a long copy to IndexedDB lands all the same', async () => {
    await page.evaluate(() => Module._probe_page());
    await page.waitForFunction(() => Module._probe_frames() > 3);
    // A large map written just before: its copy to IndexedDB is still running as the page goes.
    const running = await page.evaluate(() => {
      const real = Module.FS.syncfs;
      Module.copying = 0;
      Module.FS.syncfs = (populate, done) => {
        ++Module.copying;
        real.call(Module.FS, populate, (err) => { --Module.copying; done(err); });
      };
      Module.FS.writeFile('/data/big-map.jpg', new Uint8Array(96 * 1024 * 1024).fill(7));
      Module.ccall('probe_write', 'number', ['string', 'string'], ['/data/saved.txt', 'before']);
      window.addEventListener('pagehide', () =>
        localStorage.setItem('copyingAtPagehide', String(Module.copying)));
      return Module.copying;
    });
    assert.strictEqual(running, 1);
    await page.close({runBeforeUnload: true});
    await openProbe();
    assert.strictEqual(await page.evaluate(() => localStorage.getItem('copyingAtPagehide')), '1',
      'the copy was still running when the page was left');
    const saved = Buffer.from(await fileInPage('/data/saved.txt') || []).toString();
    assert.match(saved, /^quit \d+$/);
  });
});
