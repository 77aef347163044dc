// Runs before main (linked with --pre-js): the data folder is mounted on IndexedDB and filled
// from it before the app reads its store, so that a page opened again finds what it kept.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('terravo-data');
  FS.syncfs(true, function(err) {
    if (err) console.error('terravo: the data kept in the browser could not be read: ' + err);
    removeRunDependency('terravo-data');
  });
});
