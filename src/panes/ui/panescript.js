// Runs in every document of every pane before the page's own scripts. A page talks
// to the program only through its title and its status text; the web engine has no
// status bar, so assignments to window.status / window.defaultStatus and changes of
// the top document's title are handed to the program as console messages that
// carry a private prefix.
(function () {
    'use strict';
    if (window.__zavrekPaneHooks) return;
    // The engine's own error page is not the server's page: it reports nothing.
    if (location.protocol === 'chrome-error:') return;
    try { Object.defineProperty(window, '__zavrekPaneHooks', { value: true }); } catch (e) { return; }

    var PREFIX = '\u0001zavrek\u0001';
    var send = console.debug.bind(console);
    function report(kind, value) { send(PREFIX + kind + String(value)); }

    function hookStatus(name) {
        var current = '';
        try {
            Object.defineProperty(window, name, {
                configurable: true,
                enumerable: true,
                get: function () { return current; },
                set: function (v) { current = String(v); report('s', current); }
            });
        } catch (e) { /* a page that locked the property keeps it */ }
    }
    hookStatus('status');
    hookStatus('defaultStatus');

    if (window.top !== window) return;

    var lastTitle = null;
    function reportTitle() {
        var t = document.title;
        if (t !== lastTitle) { lastTitle = t; report('t', t); }
    }
    var desc = Object.getOwnPropertyDescriptor(Document.prototype, 'title');
    if (desc && desc.get && desc.set) {
        try {
            Object.defineProperty(document, 'title', {
                configurable: true,
                enumerable: true,
                get: function () { return desc.get.call(document); },
                set: function (v) { desc.set.call(document, v); reportTitle(); }
            });
        } catch (e) { }
    }
    // Titles that change without the setter: the parsed <title>, or its text
    // rewritten by a script.
    var observer = new MutationObserver(reportTitle);
    function watch() {
        reportTitle();
        var head = document.head || document.documentElement;
        if (head) observer.observe(head, { childList: true, characterData: true, subtree: true });
    }
    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', watch);
    else
        watch();
})();
