// Runs before main (linked with --pre-js). The app is started as the desktop edition would be for
// this device: the device kind from the browser, the screen in device pixels, the data folder
// mounted on IndexedDB and filled from it before the app reads its store, the page's own
// service as the app's service, and with `?script=PATH` the script fetched from that service.
(function() {
  if (typeof window != 'object' || typeof ENVIRONMENT_IS_PTHREAD != 'undefined' && ENVIRONMENT_IS_PTHREAD) return;
  var ua = navigator.userAgent;
  var touchMac = /Macintosh/.test(ua) && navigator.maxTouchPoints > 1;
  var device = /Android/i.test(ua) ? 'android'
      : /iPhone|iPad|iPod/.test(ua) || touchMac ? 'ios' : 'desktop';
  var ratio = window.devicePixelRatio || 1;
  var clamp = (v) => Math.max(100, Math.min(8192, Math.round(v)));
  var size = clamp(window.innerWidth * ratio) + 'x' + clamp(window.innerHeight * ratio);
  var args = ['--device', device, '--size', size, '--window-scale', '1', '--data-dir', '/data',
    '--service', location.origin, '--tile-cache', '64'];
  var script = new URLSearchParams(location.search).get('script');
  if (script) args.push('--script', '/tmp/script.txt');
  Module['arguments'] = (Module['arguments'] || []).concat(args);

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function() {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('terravo-data');
    FS.syncfs(true, function(err) {
      if (err) console.error('terravo: the data kept in the browser could not be read: ' + err);
      removeRunDependency('terravo-data');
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
