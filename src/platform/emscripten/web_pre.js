// Stub until the page's start-up lands (see README.md here). Runs before main (--pre-js): starts
// the app for a phone-sized screen on the canvas, with its data in memory, and with
// `?script=PATH` the script fetched from the page's own server.
(function() {
  if (typeof window != 'object') return;
  var args = ['--device', 'android', '--size', '412x915', '--window-scale', '1',
    '--data-dir', '/data', '--tile-cache', '64'];
  var script = new URLSearchParams(location.search).get('script');
  if (script) args.push('--script', '/tmp/script.txt');
  Module['arguments'] = (Module['arguments'] || []).concat(args);
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function() {
    FS.mkdir('/data');
    if (!script) return;
    addRunDependency('terravo-script');
    fetch(new URL(script, location.href), {cache: 'no-store'})
        .then((r) => r.ok ? r.text() : Promise.reject('HTTP ' + r.status))
        .then((text) => FS.writeFile('/tmp/script.txt', text),
              (err) => console.error('terravo: the script ' + script + ' could not be fetched: ' + err))
        .finally(() => removeRunDependency('terravo-script'));
  });
})();
