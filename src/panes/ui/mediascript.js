// The media-control script. It runs in every document of every pane, in a world
// of its own: the page's scripts cannot see it, call it or change the objects it
// uses. It reports what the page's media element does and when a text field of
// the page holds the focus, as console messages that start with a prefix made
// anew for each run of the program (the page never learns it, so it cannot
// forge a report), and it carries out the program's commands on the element.
(function () {
    'use strict';
    if (window.__zavrekMedia) return;
    // The engine's own error page has nothing to report.
    if (location.protocol === 'chrome-error:') return;

    var PREFIX = '@REPORT_PREFIX@';
    var send = console.debug.bind(console);
    var stringify = JSON.stringify;
    function report(text) { send(PREFIX + text); }

    // ---- text fields: the window's keys must not take a user's typing away
    var NOT_TYPED = { button: 1, checkbox: 1, color: 1, file: 1, hidden: 1, image: 1,
                      radio: 1, range: 1, reset: 1, submit: 1 };
    function takesTyping(el) {
        if (!el) return false;
        if (el.isContentEditable) return true;
        var tag = el.tagName;
        if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
        return tag === 'INPUT' && !NOT_TYPED[String(el.type).toLowerCase()];
    }
    var editing = false;
    function reportEditing() {
        var now = takesTyping(document.activeElement);
        if (now !== editing) { editing = now; report(now ? 'e1' : 'e0'); }
    }
    document.addEventListener('focusin', reportEditing, true);
    document.addEventListener('focusout', function () { setTimeout(reportEditing, 0); }, true);

    if (window.top !== window) return;
    // A new page starts with nothing typed into.
    report('e0');

    // ---- requests to the page and its answers. Only text crosses between the
    // worlds: the page's objects are never looked into.
    var ANSWERS = { 'zavrek-channel-answer': 'c', 'zavrek-player-answer': 'p' };
    Object.keys(ANSWERS).forEach(function (type) {
        document.addEventListener(type, function (e) {
            var detail = e.detail;
            if (typeof detail === 'string' && detail.length <= 65536) report(ANSWERS[type] + detail);
        });
    });
    function reportSupport() {
        var meta = document.querySelector('meta[name="zavrek-channels"]');
        report('s' + (meta && meta.getAttribute('content') === '1' ? '1' : '0'));
    }
    var REQUESTS = { 'zavrek-channel-request': 1, 'zavrek-player-request': 1 };
    function request(type, text) {
        if (!REQUESTS[type]) return false;
        document.dispatchEvent(new CustomEvent(type, { detail: String(text) }));
        return true;
    }
    // ---- the media element of the page
    var documentId = Math.random().toString(36).slice(2, 10) + Date.now().toString(36);
    var stopped = false;
    var last = '';

    function element() {
        var all = document.querySelectorAll('video,audio');
        var first = null;
        for (var i = 0; i < all.length; i++) {
            if (!all[i].paused) return all[i];
            if (!first) first = all[i];
        }
        return first;
    }
    function isLive(m) { return !!m && m.duration === Infinity; }
    function status(m) {
        if (!m) return 'none';
        if (m.error) return 'error';
        if (stopped || (!m.currentSrc && !m.srcObject)) return 'stopped';
        if (m.ended) return 'ended';
        if (m.paused) return 'paused';
        if (m.readyState < 3) return 'waiting';
        return 'playing';
    }
    function reportMedia() {
        var m = element();
        var text = stringify({ status: status(m), volume: m ? m.volume : 1, muted: m ? m.muted : false,
                               live: isLive(m), video: !!m && m.tagName === 'VIDEO', doc: documentId });
        if (text !== last) { last = text; report('m' + text); }
    }

    ['loadstart', 'emptied', 'loadedmetadata', 'durationchange', 'canplay', 'play', 'playing',
     'pause', 'waiting', 'seeked', 'ended', 'error', 'volumechange'].forEach(function (type) {
        window.addEventListener(type, function (e) {
            if (!(e.target instanceof HTMLMediaElement)) return;
            if (type === 'play') stopped = false;
            reportMedia();
        }, true);
    });
    reportMedia();
    document.addEventListener('DOMContentLoaded', function () { reportMedia(); reportSupport(); });
    window.addEventListener('load', reportMedia);

    function clamp(v) { return Math.min(1, Math.max(0, Number(v) || 0)); }
    function start(m) {
        stopped = false;
        var p = m.play();
        // A refused start leaves the element as it was; say so.
        if (p && p.catch) p.catch(function () { reportMedia(); });
    }
    function command(name, value) {
        var m = element();
        if (!m) return false;
        switch (name) {
        case 'play': start(m); break;
        case 'pause': m.pause(); break;
        case 'playPause':
            if (m.paused || m.ended || stopped) start(m); else m.pause();
            break;
        case 'stop':
            stopped = true;
            m.pause();
            if (!isLive(m) && isFinite(m.duration)) { try { m.currentTime = 0; } catch (e) { } }
            break;
        case 'volume':
            m.volume = clamp(value);
            if (value > 0) m.muted = false;
            break;
        case 'step':
            m.volume = clamp(Math.round((m.volume + Number(value)) * 100) / 100);
            m.muted = false;
            break;
        case 'mute': m.muted = !m.muted; break;
        default: return false;
        }
        reportMedia();
        return true;
    }
    Object.defineProperty(window, '__zavrekMedia', { value: Object.freeze({ command: command, request: request }) });
})();
