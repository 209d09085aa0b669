// Runs in every document of every pane before the page's own scripts. A page talks
// to the program through its status text (and its title, watched by the title
// script); the web engine has no status bar, so assignments to window.status /
// window.defaultStatus are handed to the program as console messages that carry
// a prefix. Any frame's status counts, so this prefix need not be secret; the
// title has a channel of its own that page scripts cannot reach.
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
})();
