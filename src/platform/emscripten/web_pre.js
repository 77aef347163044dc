// Runs before main (linked with --pre-js). The app is started as the desktop edition would be for
// this device: the device kind from the browser, the screen in device pixels, the data folder
// mounted on IndexedDB and filled from it before the app reads its store, the page's own
// service as the app's service. With `?script=PATH` the script is fetched from that service and
// run as a headless run of the desktop edition runs it (`--headless --script FILE`), with the
// launch options of `&args=` (for example `&args=--device android --size 412x915`).
(function() {
  if (typeof window != 'object' || typeof ENVIRONMENT_IS_PTHREAD != 'undefined' && ENVIRONMENT_IS_PTHREAD) return;
  var ua = navigator.userAgent;
  var touchMac = /Macintosh/.test(ua) && navigator.maxTouchPoints > 1;
  var device = /Android/i.test(ua) ? 'android'
      : /iPhone|iPad|iPod/.test(ua) || touchMac ? 'ios' : 'desktop';
  var ratio = window.devicePixelRatio || 1;
  var clamp = (v) => Math.max(100, Math.min(8192, Math.round(v)));
  var size = clamp(window.innerWidth * ratio) + 'x' + clamp(window.innerHeight * ratio);
  var query = new URLSearchParams(location.search);
  var script = query.get('script');
  var args = script ? ['--headless', '--script', '/tmp/script.txt']
                    : ['--device', device, '--size', size, '--window-scale', '1'];
  args.push('--data-dir', '/data', '--service', location.origin, '--tile-cache', '64');
  // The page started again for a turned screen (web_platform.js), moments ago, with an unlocked
  // app: it comes back as it was (`--turned`). The note is taken once.
  var turned = null;
  try {
    turned = JSON.parse(sessionStorage.getItem('terravo-turned'));
    sessionStorage.removeItem('terravo-turned');
  } catch (e) {}
  if (!script && turned && Math.abs(Date.now() - turned.at) < 10000 &&
      /^(none|\d{1,9})$/.test(turned.map))
    args.push('--turned', turned.map);
  var extra = (query.get('args') || '').trim();
  if (script && extra) args = args.concat(extra.split(/\s+/));
  Module['arguments'] = (Module['arguments'] || []).concat(args);

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function() {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('terravo-data');
    FS.syncfs(true, function(err) {
      if (err) console.error('terravo: the data kept in the browser could not be read: ' + err);
      TerravoStore.takeLeavingSave(function() { removeRunDependency('terravo-data'); });
    });
    if (!script) return;
    addRunDependency('terravo-script');
    fetch(new URL(script, location.href), {cache: 'no-store'})
        .then((r) => r.ok ? r.text() : Promise.reject('HTTP ' + r.status))
        .then((text) => FS.writeFile('/tmp/script.txt', text),
              (err) => console.error('terravo: the script ' + script + ' could not be fetched: ' + err))
        .finally(() => removeRunDependency('terravo-script'));
  });
})();
