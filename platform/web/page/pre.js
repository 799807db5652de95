// Runs inside every instance of the suite's module (em++ --pre-js), where
// the module's FS and ENV are in scope: ties the instance's standard
// streams, files and end to the page object the page hands it as
// Module.looplabPage (looplab.js says what that object does).
Module['preRun'] = [function () {
  var page = Module['looplabPage'];
  // Bytes as the program writes them, prompts without a line end included.
  FS.init(function () { return null; },
          function (b) { if (b !== null) page.output(1, b); },
          function (b) { if (b !== null) page.output(2, b); });
  page.prepare(FS, ENV);
}];
// exit() and _exit() end here with the status; the thrown value unwinds the
// module (the page ignores it).  main also comes here when it returns only
// because the program waits for the page (Asyncify unwinds it, keeping the
// runtime alive): that is no end.
// Anything else thrown out of main (a trap of the module) is a crash.
Module['quit'] = function (status, toThrow) {
  if (!(toThrow && toThrow.name === 'ExitStatus')) Module['looplabPage'].crashed(String(toThrow));
  else if (!keepRuntimeAlive()) Module['looplabPage'].ended(status);
  throw toThrow;
};
Module['onAbort'] = function (what) {
  Module['looplabPage'].crashed(String(what));
};
