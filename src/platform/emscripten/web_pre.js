// Stub until the page's start-up lands (see README.md here). Runs before main (--pre-js): starts
// the app for a phone-sized screen on the canvas, with its data in memory. With `?script=PATH`
// the script is fetched from the page's own server and run as a headless run of the desktop
// edition runs it (`--headless --script FILE`), with the launch options of `&args=` (for example
// `&args=--device android --size 412x915`).
(function() {
  if (typeof window != 'object') return;
  var query = new URLSearchParams(location.search);
  var script = query.get('script');
  var args = script ? ['--headless', '--script', '/tmp/script.txt', '--data-dir', '/data']
                    : ['--device', 'android', '--size', '412x915', '--window-scale', '1',
                       '--data-dir', '/data', '--tile-cache', '64'];
  var extra = (query.get('args') || '').trim();
  if (extra) args = args.concat(extra.split(/\s+/));
  Module['arguments'] = (Module['arguments'] || []).concat(args);
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function() {
    FS.mkdir('/data');
    if (!script) return;
    addRunDependency('terravo-script');
    fetch(new URL(script, location.href), {cache: 'no-store'})
        .then((r) => r.ok ? r.text() : Promise.reject('HTTP ' + r.status))
        .then((text) => FS.writeFile('/tmp/script.txt', text),
              (err) => console.log('terravo: the script ' + script + ' could not be fetched: ' + err))
        .finally(() => removeRunDependency('terravo-script'));
  });
})();
