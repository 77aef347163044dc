// The browser edition against the desktop edition on the same machine, in the same run:
//  - opening the 8000 x 6000 scan: from the tap's "Opening map row 0" to the frame on which the
//    scan's park is drawn, by the same script in both (the desktop headless on its software
//    renderer, the browser in headless chromium on its WebGL canvas);
//  - the frame times of the map screen while zooming into the scan and back (deep_zoom.script);
//  - what a phone downloads to start the app, gzipped, against the same files unpacked.
// Prints one line per figure and the ratios.
//
//   node bench/web_bench.js [RUNS]     (scripts/bench-web builds what it needs first)
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn} = require('node:child_process');

const root = path.resolve(__dirname, '..');
const web = path.join(root, 'tests/web');
const {launch} = require(path.join(web, 'browser'));
const {startService} = require(path.join(web, 'service'));

const desktop = process.env.TERRAVO_DESKTOP_BUILD || path.join(root, 'build');
const appDir = process.env.TERRAVO_WEB_APP || path.join(root, 'build-web/app');
const scan = path.join(desktop, 'test-scans/scan-8000x6000.jpg');
const runs = Number(process.argv[2] || 3);

// The store of tests/e2e/deep_zoom.ini with its scans in `folder`.
function store(folder) {
  return fs.readFileSync(path.join(root, 'tests/e2e/deep_zoom.ini'), 'utf8')
      .replaceAll('{scans}', folder);
}

const openScript = [
  'wait 5', 'tap 38 273', 'wait until log Opening map row 0 max 30',
  'wait until pixel 160 370 209 222 194 12 max 100000', 'quit', ''].join('\n');
// The steps of deep_zoom.script without its pixel checks, which hold for the desktop's software
// renderer only: a wait of its own length stands for each wait for a pixel.
const zoomScript = fs.readFileSync(path.join(root, 'tests/e2e/deep_zoom.script'), 'utf8')
    .split('\n').filter((l) => !l.startsWith('expect pixel'))
    .map((l) => l.replace(/^wait until pixel .* max \d+$/, 'wait 600')).join('\n');

// Milliseconds between two log lines, and the map screen's frame-time line.
function measure(lines) {
  const opened = lines.find((l) => l.text.includes('Opening map row 0'));
  const end = lines.find((l) => /^terravo exit \d+/.test(l.text) || l.text === '<exit>');
  const frames = lines.find((l) => l.text.includes('Frame times of the map screen'));
  return {ms: opened && end ? end.t - opened.t : NaN, frames: frames ? frames.text : ''};
}

async function desktopRun(script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'terravo-bench-'));
  fs.writeFileSync(path.join(dir, 'game-data.ini'), store(path.dirname(scan)));
  fs.writeFileSync(path.join(dir, 'run.script'), script);
  const lines = [];
  const t0 = performance.now();
  const child = spawn(path.join(desktop, 'terravo'), ['--headless',
    '--size', '540x960', '--data-dir', dir, '--script', path.join(dir, 'run.script'),
    '--tile-cache', '64'], {cwd: dir, stdio: ['ignore', 'ignore', 'pipe']});
  let buf = '';
  child.stderr.on('data', (d) => {
    buf += d;
    let i;
    while ((i = buf.indexOf('\n')) >= 0) {
      lines.push({t: performance.now() - t0, text: buf.slice(0, i)});
      buf = buf.slice(i + 1);
    }
  });
  const code = await new Promise((r) => child.on('exit', r));
  lines.push({t: performance.now() - t0, text: '<exit>'});
  fs.rmSync(dir, {recursive: true, force: true});
  if (code !== 0) throw new Error('the desktop run ended with ' + code);
  return measure(lines);
}

// Puts the store and the scan into the page's IndexedDB as the app's data folder keeps them.
async function seed(page, files) {
  await page.evaluate(async (files) => {
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open('/data', 21);
      open.onupgradeneeded = () => {
        const s = open.result.createObjectStore('FILE_DATA');
        s.createIndex('timestamp', 'timestamp', {unique: false});
      };
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const contents = {};
    for (const [p, url] of Object.entries(files))
      contents[p] = new Uint8Array(await (await fetch(url)).arrayBuffer());
    const tx = db.transaction('FILE_DATA', 'readwrite');
    const store = tx.objectStore('FILE_DATA');
    const now = new Date();
    for (const dir of ['/data', '/data/scans'])
      store.put({timestamp: now, mode: 0o40777}, dir);
    for (const [p, bytes] of Object.entries(contents))
      store.put({timestamp: now, mode: 0o100666, contents: bytes}, p);
    await new Promise((resolve) => { tx.oncomplete = resolve; });
    db.close();
  }, files);
}

async function browserRun(browser, service, script, name) {
  const page = await browser.newPage();
  await page.setViewport({width: 540, height: 960, deviceScaleFactor: 1, isMobile: true,
    hasTouch: true});
  await page.goto(service.origin + '/app/build-id.txt');
  await page.evaluate(() => new Promise((r) => {
    const del = indexedDB.deleteDatabase('/data');
    del.onsuccess = del.onerror = del.onblocked = r;
  }));
  await seed(page, {'/data/game-data.ini': '/packs/store.ini',
    '/data/scans/scan-8000x6000.jpg': '/packs/scan.zip',
    '/data/scans/scan-4000x3000.jpg': '/packs/scan-small.zip'});
  fs.writeFileSync(path.join(service.dir, 'packs', name), script);
  const lines = [];
  const t0 = performance.now();
  page.on('console', (m) => lines.push({t: performance.now() - t0, text: m.text()}));
  await page.goto(service.origin + '/app/?script=/packs/' + name);
  for (let i = 0; i < 1200 && !lines.some((l) => /^terravo exit/.test(l.text)); ++i)
    await new Promise((r) => setTimeout(r, 100));
  const exit = lines.find((l) => /^terravo exit/.test(l.text));
  if (process.env.TERRAVO_BENCH_SHOT) await page.screenshot({path: process.env.TERRAVO_BENCH_SHOT});
  await page.close();
  if (!exit || exit.text !== 'terravo exit 0')
    throw new Error('the browser run: ' + (exit ? exit.text : 'no exit') + '\n' +
      lines.slice(-10).map((l) => l.text).join('\n'));
  return measure(lines);
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.floor(v.length / 2)];
}

function downloadSizes() {
  const sw = fs.readFileSync(path.join(appDir, 'sw.js'), 'utf8');
  const files = JSON.parse(/const files = (\[.*\]);/.exec(sw)[1]).filter((f) => f !== './');
  files.push('sw.js');
  let plain = 0, packed = 0;
  for (const f of files) {
    const size = fs.statSync(path.join(appDir, f)).size;
    const gz = path.join(appDir, f + '.gz');
    plain += size;
    packed += fs.existsSync(gz) ? fs.statSync(gz).size : size;
  }
  return {files: files.length, plain, packed};
}

(async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'terravo-bench-web-'));
  const service = await startService({app: appDir, packs: {
    'store.ini': Buffer.from(store('/data/scans')), 'scan.zip': scan,
    'scan-small.zip': path.join(desktop, 'test-scans/scan-4000x3000.jpg')}});
  const browser = await launch();
  try {
    const d = [], b = [];
    let missed = 0;
    for (let i = 0; i < runs; ++i) {
      d.push((await desktopRun(openScript)).ms);
      // A run that fails (the app's script ends with an error) is left out and counted.
      try {
        b.push((await browserRun(browser, service, openScript, `open-${i}.script`)).ms);
      } catch (e) {
        ++missed;
      }
    }
    if (!b.length) throw new Error('no browser run saw the scan drawn');
    if (missed) console.log(`browser runs that failed: ${missed} of ${runs}`);
    const dm = median(d), bm = median(b);
    console.log(`open 8000x6000 scan, desktop: median ${dm.toFixed(0)} ms of ${d.map((x) => x.toFixed(0)).join(', ')}`);
    console.log(`open 8000x6000 scan, browser: median ${bm.toFixed(0)} ms of ${b.map((x) => x.toFixed(0)).join(', ')}`);
    console.log(`open ratio browser / desktop: ${(bm / dm).toFixed(2)} (goal: at most 2)`);
    const dz = await desktopRun(zoomScript);
    const bz = await browserRun(browser, service, zoomScript, 'zoom.script');
    console.log('zoom frames, desktop: ' + dz.frames);
    console.log('zoom frames, browser: ' + bz.frames);
    const s = downloadSizes();
    console.log(`download: ${s.files} files, ${(s.packed / 1e6).toFixed(2)} MB gzipped of ` +
      `${(s.plain / 1e6).toFixed(2)} MB (ratio ${(s.packed / s.plain).toFixed(2)})`);
  } finally {
    await browser.close();
    await service.stop();
    service.remove();
    fs.rmSync(folder, {recursive: true, force: true});
  }
})().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
