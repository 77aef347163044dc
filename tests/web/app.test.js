// The browser edition as a phone's user meets it, in headless chromium emulating an Android touch
// phone, against terravo-service on loopback: the demo library, a map opened, zoomed and swiped,
// packs installed by link (from the service, and from a second server through its pack proxy),
// what was typed and drawn kept across a reload, the app started from its offline cache with the
// service stopped, and a hidden page that saves at once and asks for the PIN when shown again.
// Input goes through the page as touches and keys; outcomes are read from the app's log lines
// (the console), its store and files, and the pixels of the page.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {launch, phone, androidAgent} = require('./browser');
const {startService} = require('./service');

const root = path.resolve(__dirname, '../..');
const appDir = process.env.TERRAVO_WEB_APP || path.join(root, 'build-web/app');
const desktop = process.env.TERRAVO_DESKTOP_BUILD || path.join(root, 'build');
const packTool = path.join(desktop, 'terravo-pack');

// Where things are on each phone, in CSS pixels. The 1080 x 1920 phone (360 x 640 at 3 device
// pixels each) has the app's design screen twice over; the 412 x 915 one is measured from its
// screenshots.
const phones = [
  {
    name: '412 x 915', viewport: phone(412, 915, 1), screen: [412, 915],
    box1: [29, 233], box1Green: [14, 220], paste: [370, 385], loadMaps: [206, 732], linkField: [180, 385],
    download: [267, 484], passwordOk: [271, 428], back: [55, 35],
    notes: [313, 35], notesText: [206, 330], paint: [377, 35],
    pinKeys: {2: [206, 599], 5: [206, 677], 8: [206, 755], 0: [206, 832]}, pinSave: [350, 33],
  },
  {
    name: '1080 x 1920', viewport: phone(360, 640, 3), screen: [1080, 1920],
    ...design([
      ['box1', 38, 273], ['box1Green', 20, 260], ['paste', 486, 403], ['loadMaps', 270, 768],
      ['linkField', 230, 403], ['download', 351, 509], ['passwordOk', 357, 471],
    ]),
    // Measured from its screenshots: the title bar is placed by the screen's height as well.
    back: [38, 25], notes: [291, 25], paint: [336, 25],
    notesText: [180, 250], pinSave: [307, 30],
    pinKeys: design([['2', 270, 629], ['5', 270, 711], ['8', 270, 792], ['0', 270, 874]]),
  },
];

// Design coordinates (540 x 960) in CSS pixels of the 360 x 640 viewport.
function design(points) {
  return Object.fromEntries(points.map(([k, x, y]) => [k, [x * 2 / 3, y * 2 / 3]]));
}

let shots = 0;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The page's console, as the app's log.
class Log {
  constructor(page) {
    this.lines = [];
    page.on('console', (m) => this.lines.push(m.text()));
    page.on('pageerror', (e) => this.lines.push('page error: ' + e.message));
  }
  // From now on only lines logged after this call count.
  mark() {
    this.from = this.lines.length;
  }
  has(text) {
    return this.lines.slice(this.from || 0).some((l) => l.includes(text));
  }
  async waitFor(text, ms = 20000) {
    for (let waited = 0; waited < ms; waited += 50) {
      if (this.has(text)) return;
      await sleep(50);
    }
    assert.fail(`no log line "${text}" within ${ms} ms; the last lines:\n` +
      this.lines.slice(-15).join('\n'));
  }
}

// The pixels of what the page shows, decoded by the browser itself from a screenshot.
async function pixels(page) {
  const png = await page.screenshot({type: 'png', encoding: 'base64', captureBeyondViewport: false});
  if (process.env.TERRAVO_WEB_SHOTS)
    fs.writeFileSync(path.join(process.env.TERRAVO_WEB_SHOTS, `shot-${++shots}.png`), png, 'base64');
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return {width: img.width, height: img.height,
      data: Array.from(g.getImageData(0, 0, img.width, img.height).data)};
  }, png);
}

// The colour at CSS position (x, y) of a picture taken at `ratio` device pixels per CSS pixel.
function at(picture, ratio, x, y) {
  const i = (Math.round(y * ratio) * picture.width + Math.round(x * ratio)) * 4;
  return picture.data.slice(i, i + 3);
}

function near(colour, expected, tolerance) {
  return colour.every((c, i) => Math.abs(c - expected[i]) <= tolerance);
}

// A file of the app's data folder as the page holds it, or null.
function dataFile(page, name) {
  return page.evaluate((p) => {
    try {
      return new TextDecoder().decode(FS.readFile(p));
    } catch (e) {
      return null;
    }
  }, '/data/' + name);
}

// A key of the store as the app last wrote it.
async function storeValue(page, section, key) {
  const text = await dataFile(page, 'game-data.ini');
  if (text === null) return null;
  let current = '';
  for (const line of text.split('\n')) {
    const s = /^\[(.*)\]$/.exec(line.trim());
    if (s) current = s[1];
    const kv = /^([^=]+?)\s*=\s*(.*)$/.exec(line);
    if (kv && current === section && kv[1] === key) return kv[2].replace(/^"|"$/g, '');
  }
  return null;
}

async function waitForStore(page, section, key, test, ms = 10000) {
  let value;
  for (let waited = 0; waited < ms; waited += 100) {
    value = await storeValue(page, section, key);
    if (test(value)) return value;
    await sleep(100);
  }
  assert.fail(`store ${section} ${key} is ${JSON.stringify(value)}`);
}

// What a user pastes into the page (a long press, Paste) becomes the clipboard's text.
async function paste(page, text) {
  await page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    window.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data}));
  }, text);
}

// A finger down and, a few frames later, up: as a person taps.
async function tap(page, [x, y], settle = 400) {
  await page.touchscreen.touchStart(x, y);
  await sleep(60);
  await page.touchscreen.touchEnd();
  await sleep(settle);
}

async function swipe(page, [x1, y1], [x2, y2], steps = 8) {
  await page.touchscreen.touchStart(x1, y1);
  for (let i = 1; i <= steps; ++i) {
    await page.touchscreen.touchMove(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
    await sleep(16);
  }
  await page.touchscreen.touchEnd();
  await sleep(400);
}

// Packs built with terravo-pack from the demo maps, as the group's author would.
function buildPacks(dir) {
  const scans = path.join(dir, 'scans');
  fs.mkdirSync(scans, {recursive: true});
  for (const m of ['town-1.jpg', 'town-2.jpg', 'town-3.jpg'])
    fs.copyFileSync(path.join(desktop, 'assets', m), path.join(scans, m));
  const out = path.join(dir, 'out');
  fs.mkdirSync(out);
  execFileSync(packTool, ['build', scans, '-o', path.join(out, 'north-side'), '--version', '3',
    '--password', 'open-sesame', '--require-pin']);
  execFileSync(packTool, ['build', scans, '-o', path.join(out, 'far'), '--version', '1']);
  return {
    north: {'north-side.trvo': path.join(out, 'north-side.trvo'),
      'north-side.zip': path.join(out, 'north-side.zip')},
    far: {'far.zip': path.join(out, 'far.zip')},
  };
}

for (const p of phones) {
  test.describe(`the browser edition on a ${p.name} phone`, () => {
    let browser, page, log, service, elsewhere, work, packs, port;
    const ratio = p.viewport.deviceScaleFactor;

    // Opens the app in a new tab, closing the last one unless asked to keep it.
    async function open(query = '', origin = service.origin, keep = false) {
      if (page && !page.isClosed() && !keep) await page.close();
      page = await browser.newPage();
      await page.setUserAgent(androidAgent);
      await page.setViewport(p.viewport);
      log = new Log(page);
      await page.goto(origin + '/app/' + query);
      await log.waitFor('Map update check', 30000);
      await sleep(800);
    }

    // What another app put on the phone's clipboard: the page reads it when the app pastes.
    async function copyElsewhere(text) {
      await browser.defaultBrowserContext().overridePermissions(new URL(page.url()).origin,
        ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
      await page.evaluate((t) => navigator.clipboard.writeText(t), text);
    }

    async function enterPin(setting = false) {
      for (const d of '2580') await tap(page, p.pinKeys[d], 250);
      if (setting) await tap(page, p.pinSave, 300);
      await sleep(800);
    }

    // Opens the first map's notes and types `text` into them.
    async function typeNotes(text) {
      log.mark();
      await tap(page, p.box1, 1500);
      await log.waitFor('Opening map row 0');
      await tap(page, p.notes, 800);
      await tap(page, p.notesText, 400);
      await page.keyboard.type(text, {delay: 10});
    }

    test.before(async () => {
      assert.ok(fs.existsSync(path.join(appDir, 'terravo.wasm')), `the app is built in ${appDir}`);
      work = fs.mkdtempSync(path.join(os.tmpdir(), 'terravo-web-app-'));
      packs = buildPacks(work);
      elsewhere = await startService({packs: packs.far});
      service = await startService({app: appDir, packs: packs.north,
        config: {allow_hosts: ['127.0.0.1']}});
      port = new URL(service.origin).port;
      browser = await launch();
      await open();
    });

    test.after(async () => {
      if (browser) await browser.close();
      for (const s of [service, elsewhere]) {
        if (!s) continue;
        await s.stop();
        s.remove();
      }
      if (work) fs.rmSync(work, {recursive: true, force: true});
    });

    test('the demo library fills the screen at the device\'s pixels', async () => {
      const size = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        return [c.width, c.height, crossOriginIsolated];
      });
      assert.deepStrictEqual(size, [...p.screen, true]);
      const shot = await pixels(page);
      assert.strictEqual(shot.width, p.screen[0]);
      // The demo boxes in the theme's green on white.
      const green = at(shot, ratio, ...p.box1Green);
      assert.ok(near(green, [15, 196, 40], 12), String(green));
      assert.ok(near(at(shot, ratio, p.viewport.width * 0.8, p.box1Green[1]), [255, 255, 255], 4));
    });

    test('turned sideways, the app starts again at the new size with what it had', async () => {
      const turned = {...p.viewport, width: p.viewport.height, height: p.viewport.width};
      log.mark();
      await page.setViewport(turned);
      await log.waitFor('Map update check', 30000);
      await sleep(800);
      const size = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        return [c.width, c.height];
      });
      assert.deepStrictEqual(size, [p.screen[1], p.screen[0]]);
      log.mark();
      await page.setViewport(p.viewport);
      await log.waitFor('Map update check', 30000);
      await sleep(800);
    });

    test('a map opens, zooms with a double tap and swipes to the next', async () => {
      await tap(page, p.box1);
      await log.waitFor('Opening map row 0');
      await waitForStore(page, 'data', 'last_map_number', (v) => v === '0');
      await sleep(1500);
      const fit = await pixels(page);
      const centre = [p.viewport.width / 2, p.viewport.height / 2];
      // The map is drawn: the middle of the screen is the town's paper, not the white page.
      assert.ok(!near(at(fit, ratio, ...centre), [255, 255, 255], 10));
      await tap(page, centre, 40);
      await tap(page, centre, 1500);
      const zoomed = await pixels(page);
      let changed = 0;
      for (let i = 0; i < fit.data.length; i += 4 * 97)
        if (Math.abs(fit.data[i] - zoomed.data[i]) > 24) ++changed;
      assert.ok(changed > fit.data.length / (4 * 97) / 10, `the zoom changed ${changed} samples`);
      await tap(page, centre, 40);
      await tap(page, centre, 1200);
      const w = p.viewport.width;
      await swipe(page, [w * 0.85, centre[1]], [w * 0.1, centre[1]]);
      await waitForStore(page, 'data', 'last_map_number', (v) => v === '1');
      await tap(page, p.back, 1200);
    });

    // The link is typed in part on a physical keyboard (whose '-' and '/' are the keypad's, as
    // puppeteer types them) and in part on the phone's own keyboard, which types into the page's
    // hidden textarea: characters, an input method's word that it shortens again (its backspace)
    // and commits. Backspace and Enter are keys.
    test('a pack installs by its typed link from the service: descriptor, password', async () => {
      const link = service.origin + '/packs/north-side.trvo';
      await tap(page, p.loadMaps, 800);
      await log.waitFor('Shortcuts loaded');
      const focused = () => page.evaluate(() => document.activeElement.id);
      assert.strictEqual(await focused(), '');
      await tap(page, p.linkField, 300);
      assert.strictEqual(await focused(), 'terravo-keyboard', 'the field raises the keyboard');
      // The phone's keyboard covers the page: the app draws no keyboard of its own.
      assert.ok(near(at(await pixels(page), ratio, p.viewport.width * 0.1, p.viewport.height - 30),
        [255, 255, 255], 4), 'no drawn keyboard');
      const phoneKeys = await page.createCDPSession();
      await page.keyboard.type(service.origin + '/pa', {delay: 5});
      await phoneKeys.send('Input.insertText', {text: 'cks/'});
      for (const word of ['n', 'nort', 'north-', 'north-x', 'north-'])
        await phoneKeys.send('Input.imeSetComposition',
          {text: word, selectionStart: word.length, selectionEnd: word.length});
      await phoneKeys.send('Input.insertText', {text: 'north-'});
      await page.keyboard.type('sidx', {delay: 5});
      await page.keyboard.press('Backspace');
      // Both keyboards in turn, quicker than frames: the app gets the characters in order.
      for (const [phone, physical] of [['e', '.'], ['t', 'r'], ['v', 'o']]) {
        await phoneKeys.send('Input.insertText', {text: phone});
        await page.keyboard.type(physical);
      }
      await sleep(200);
      await page.keyboard.press('Enter');
      await sleep(200);
      assert.strictEqual(await focused(), '', 'Enter ends the field and lowers the keyboard');
      log.mark();
      await tap(page, p.download, 300);
      // What the field holds, as the download logs it.
      await log.waitFor('Download attempt 1: ');
      assert.ok(log.has('Download attempt 1: ' + link), log.lines.slice(-5).join('\n'));
      await log.waitFor("Asking for the pack's password (attempt 1)");
      await sleep(500);
      await page.keyboard.type('open-sesame', {delay: 5});
      await sleep(300);
      if (process.env.TERRAVO_WEB_SHOTS) await pixels(page);
      await tap(page, p.passwordOk, 300);
      await log.waitFor('Installed 3 maps', 30000);
      assert.strictEqual(await waitForStore(page, 'data', 'updateID', (v) => v === '3'), '3');
      assert.ok(await dataFile(page, 'Maps/town-1.jpg') !== null);
      assert.match(service.requests(), /GET \/packs\/north-side\.zip\?v=\d+ 200/);
      // The pack demands a PIN: the set-up comes up, and 2580 is set.
      await log.waitFor('PIN screen requested: Initial-Setup');
      await sleep(800);
      if (process.env.TERRAVO_WEB_SHOTS) await pixels(page);
      await enterPin(true);
      await log.waitFor('PIN saved');
    });

    test('a pack on another server installs through the service\'s pack proxy', async () => {
      // The app at another origin of the same service (localhost instead of 127.0.0.1) has a
      // data folder of its own, so it starts with the demo library and its "Load maps".
      const first = {page, log};
      await open('', service.origin.replace('127.0.0.1', 'localhost'), true);
      try {
        await tap(page, p.loadMaps, 800);
        await log.waitFor('Shortcuts loaded');
        // The app's paste reads the clipboard of this moment: a single press brings the link.
        const link = elsewhere.origin + '/packs/far.zip';
        await copyElsewhere(link);
        await tap(page, p.paste, 300);
        await tap(page, p.download, 300);
        await log.waitFor('Installed 3 maps', 30000);
        assert.match(service.requests(), new RegExp('GET /0/fetch\\?url=' +
          encodeURIComponent(link).replace(/\./g, '\\.') + '(%3Fv%3D\\d+)?&redirects=5 200'));
        assert.match(elsewhere.requests(), /GET \/packs\/far\.zip(\?v=\d+)? 200/);
        assert.strictEqual(await storeValue(page, 'data', 'mapsDownloaded'), '1');
      } finally {
        await page.close();
        ({page, log} = first);
        // The first tab was hidden behind the second: shown again, it asks for the PIN.
        log.mark();
        await page.bringToFront();
        await log.waitFor('PIN screen requested: Continue');
        await enterPin();
      }
    });

    test('a reload finds the same library, notes and drawing', async () => {
      await sleep(1500);
      await typeNotes('Visited 12 and 14');
      // The notes are saved a moment after the last key.
      await waitForStore(page, 'grids', 'global.ds_mapData', (v) => v && v.includes('Visited 12 and 14'));
      await tap(page, p.notes, 800);
      await tap(page, p.paint, 800);
      const w = p.viewport.width, h = p.viewport.height;
      await swipe(page, [w * 0.2, h * 0.5], [w * 0.8, h * 0.55], 12);
      await tap(page, p.paint, 1500);
      const drawings = () => page.evaluate(() => {
        try {
          return FS.readdir('/data/Maps/Drawings').filter((n) => n !== '.' && n !== '..');
        } catch (e) {
          return [];
        }
      });
      for (let i = 0; i < 50 && (await drawings()).length === 0; ++i) await sleep(100);
      const drawn = await drawings();
      assert.ok(drawn.length > 0, 'a drawing is saved');
      await tap(page, p.back, 1500);
      await open();
      await log.waitFor('PIN screen requested: Continue');
      await enterPin();
      assert.strictEqual(await storeValue(page, 'data', 'mapsDownloaded'), '1');
      assert.match(await storeValue(page, 'grids', 'global.ds_mapData'), /Visited 12 and 14/);
      assert.deepStrictEqual(await drawings(), drawn);
      const shot = await pixels(page);
      assert.ok(near(at(shot, ratio, ...p.box1Green), [15, 196, 40], 12));
    });

    test('with the service stopped the app starts from its offline cache and opens a map',
      async () => {
        const worker = await page.evaluate(async () => {
          const r = await navigator.serviceWorker.ready;
          for (let i = 0; i < 100 && !navigator.serviceWorker.controller; ++i)
            await new Promise((ok) => setTimeout(ok, 50));
          return {active: !!r.active, controlled: !!navigator.serviceWorker.controller,
            caches: await caches.keys()};
        });
        assert.ok(worker.active && worker.controlled, JSON.stringify(worker));
        const build = fs.readFileSync(path.join(appDir, 'build-id.txt'), 'utf8').trim();
        assert.deepStrictEqual(worker.caches.filter((c) => c.startsWith('terravo-app-')),
          ['terravo-app-' + build]);
        await service.stop();
        await open();
        await log.waitFor('PIN screen requested: Continue');
        await enterPin();
        await tap(page, p.box1, 1500);
        await log.waitFor('Opening map row 0');
        await sleep(1500);
        const shot = await pixels(page);
        assert.ok(!near(at(shot, ratio, p.viewport.width / 2, p.viewport.height / 2),
          [255, 255, 255], 10), 'the map is drawn');
        await tap(page, p.back, 1200);
        service = await startService({app: appDir, packs: packs.north, port,
          config: {allow_hosts: ['127.0.0.1']}});
      });

    test('a hidden page keeps what was typed, and the PIN screen comes up when shown', async () => {
      await typeNotes('Door 7: call back');
      const other = await browser.newPage();
      await other.bringToFront();
      let kept;
      try {
        // Read from IndexedDB itself, as the next start would find it.
        kept = await page.evaluate(async () => {
          for (let i = 0; i < 40; ++i) {
            const text = await new Promise((resolve) => {
              const req = indexedDB.open('/data');
              req.onsuccess = () => {
                const get = req.result.transaction('FILE_DATA').objectStore('FILE_DATA')
                    .get('/data/game-data.ini');
                get.onsuccess = () => {
                  resolve(get.result ? new TextDecoder().decode(get.result.contents) : '');
                  req.result.close();
                };
              };
            });
            if (text.includes('Door 7: call back')) return true;
            await new Promise((ok) => setTimeout(ok, 100));
          }
          return false;
        });
      } finally {
        await page.bringToFront();
        await other.close();
      }
      assert.ok(kept, 'the notes typed just before the page was hidden are in IndexedDB');
      await log.waitFor('PIN screen requested: Continue', 10000);
    });

    test('a turn keeps the app as it was: locked stays locked, unlocked stays on its map',
      async () => {
        const sideways = {...p.viewport, width: p.viewport.height, height: p.viewport.width};
        const turn = async (viewport) => {
          log.mark();
          await page.setViewport(viewport);
          await log.waitFor('Map update check', 30000);
          await sleep(1500);
        };
        // The PIN screen of the hidden page's return is up: the app starts again behind it.
        await turn(sideways);
        await log.waitFor('PIN screen requested: Continue');
        await turn(p.viewport);
        await log.waitFor('PIN screen requested: Continue');
        await enterPin();
        await tap(page, p.box1, 1500);
        await log.waitFor('Opening map row 0');
        for (const viewport of [sideways, p.viewport]) {
          await turn(viewport);
          assert.ok(log.has('Opening map row 0'), 'the map opens again');
          assert.ok(!log.has('PIN screen requested'), 'no PIN screen after a turn');
          const shot = await pixels(page);
          assert.strictEqual(shot.width, viewport.width * ratio);
          assert.ok(!near(at(shot, ratio, viewport.width / 2, viewport.height / 2), [255, 255, 255], 10),
            'the map is drawn');
        }
        await tap(page, p.back, 1200);
      });

    test('notes typed while a large map is copied to IndexedDB are kept when the tab is closed',
      async () => {
        await typeNotes('Gate code 4411');
        // A large map was just written: its copy to IndexedDB runs as the last keys are typed
        // and the tab is closed.
        const copying = await page.evaluate(async () => {
          FS.writeFile('/data/Maps/large-scan.jpg', new Uint8Array(64 << 20).fill(7));
          await new Promise((ok) => setTimeout(ok, 5));
          // The copy the write of the map asks for (the last test of this page: the copy's
          // number is one the app does not know).
          TerravoStore.asked += 1;
          TerravoStore.run();
          // However large the map, the tab may be closed before the copy's transaction ends: a
          // transaction on the data's database that lasts until then stands for the rest of it.
          const held = IDBFS.dbs['/data'].transaction(['FILE_DATA'], 'readwrite')
              .objectStore('FILE_DATA');
          const busy = () => { held.get('/data/none').onsuccess = busy; };
          busy();
          window.addEventListener('pagehide', () =>
            localStorage.setItem('copyingAtPagehide', String(TerravoStore.running)));
          return TerravoStore.running;
        });
        assert.strictEqual(copying, true);
        await page.keyboard.type(' 12');
        await page.close({runBeforeUnload: true});
        await open();
        assert.strictEqual(await page.evaluate(() => localStorage.getItem('copyingAtPagehide')),
          'true', 'the copy was still running when the tab was closed');
        assert.match(await storeValue(page, 'grids', 'global.ds_mapData'), /Gate code 4411 12/);
        await log.waitFor('PIN screen requested: Continue');
      });
  });
}


test.describe('a new build of the app', () => {
  let browser, service, copy;
  test.before(async () => {
    copy = fs.mkdtempSync(path.join(os.tmpdir(), 'terravo-web-update-'));
    fs.cpSync(appDir, copy, {recursive: true});
    service = await startService({app: copy});
    browser = await launch();
  });
  test.after(async () => {
    if (browser) await browser.close();
    if (service) {
      await service.stop();
      service.remove();
    }
    fs.rmSync(copy, {recursive: true, force: true});
  });

  const cacheNames = (page) => page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    for (let i = 0; i < 100 && !navigator.serviceWorker.controller; ++i)
      await new Promise((ok) => setTimeout(ok, 50));
    return (await caches.keys()).filter((c) => c.startsWith('terravo-app-'));
  });

  test('replaces the cached files of the old one as a whole', async () => {
    const page = await browser.newPage();
    const log = new Log(page);
    await page.goto(service.origin + '/app/');
    await log.waitFor('Map update check', 30000);
    const old = fs.readFileSync(path.join(copy, 'build-id.txt'), 'utf8').trim();
    assert.deepStrictEqual(await cacheNames(page), ['terravo-app-' + old]);
    // The next build: another page and so another name, as web/assemble.cmake gives it.
    const next = 'a'.repeat(16);
    const sw = path.join(copy, 'sw.js');
    // (A line more, so that its size and with it the service's ETag change even within the
    // second the old file was written in.)
    fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(old, next) + '// next\n');
    fs.rmSync(sw + '.gz', {force: true});
    const index = path.join(copy, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>Terravo</title>',
      '<title>Terravo</title><meta name="build" content="next">'));
    fs.rmSync(index + '.gz', {force: true});
    await page.reload();
    let names = [];
    for (let i = 0; i < 600; ++i) {
      names = await cacheNames(page);
      if (names.length === 1 && names[0] === 'terravo-app-' + next) break;
      // The page asks for an update at each start; on a loaded machine the browser may let the
      // first check lapse, so the test asks again as a later start would.
      if (i % 50 === 49)
        await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r && r.update()));
      await sleep(100);
    }
    assert.deepStrictEqual(names, ['terravo-app-' + next]);
    // Offline, the next start is the new build's page.
    await service.stop();
    await page.reload();
    assert.strictEqual(await page.$eval('meta[name=build]', (m) => m.content), 'next');
    await page.close();
  });
});
