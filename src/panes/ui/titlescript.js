// Runs in the top document of every pane, in a world of its own that the page's
// scripts (and those of its inner frames) cannot see. It hands every change of
// the document title to the program as a console message that starts with a
// prefix drawn afresh at every start of the program and known only here: a
// frame that writes to the console cannot pass for the top document's title.
(function () {
    'use strict';
    // The engine's own error page is not the server's page: it reports nothing.
    if (location.protocol === 'chrome-error:') return;
    var PREFIX = '@TITLE_PREFIX@';
    var send = console.debug.bind(console);
    var last = null;
    function report() {
        var title = document.title;
        if (title !== last) { last = title; send(PREFIX + title); }
    }
    // The parsed <title>, a script's document.title, its text rewritten: each is
    // a change of the document's nodes.
    new MutationObserver(report).observe(document,
        { childList: true, characterData: true, subtree: true });
    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', report);
    else
        report();
})();
