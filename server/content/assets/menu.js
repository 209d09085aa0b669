// The channel menu: sections for the user's lists, groups below them, search,
// favourites, recently played, keyboard use and the programme guide's now/next
// lines. A channel click sets the document title the program reads
// ("id=<id>*son#baslik=<name>"); a group click only folds the group, since any
// title would be a selection.
//
// Lists run to a hundred thousand channels, so the page gets them as data and
// puts into the document only the rows near the screen: every row is one height,
// which tells where any row lies without laying anything out.

// Search folding: case, and the Turkish dotted/dotless i and letters with marks
// all compare alike, so "istanbul", "İSTANBUL" and "ıstanbul" find "İstanbul" and
// "sov" finds "Şov".
function zavrekFold(text) {
  return String(text).normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase()
      .replace(/\u0131/g, 'i');
}

(function () {
  if (typeof document === 'undefined') return;
  function json(id) {
    try { return JSON.parse(document.getElementById(id).textContent) || {}; } catch (e) { return {}; }
  }
  var cfg = json('menu-config'), data = json('menu-data');
  var texts = cfg.texts || {};
  var main = document.getElementById('list');
  var box = document.getElementById('rows');
  var search = document.getElementById('q');
  var none = document.getElementById('noresult');
  var live = document.getElementById('status');
  var FAV_KEY = 'zavrek.menu.favourites', RECENT_KEY = 'zavrek.menu.recent', RECENT_MAX = 10;
  var ROW = 40, HEAD = 32, SECTION = 30, OVERSCAN = 800;
  var BADGES = texts.badges || ['RADYO', 'HLS', 'TV'];

  // ------------------------------------------------------------------ the data
  // channels: [title, group, number, badge, logo, name when the title's differs],
  // in the list's order; groups: [label, list], in the order the menu shows them.
  var lists, groups, raw, count, ids, names, listOf, byId, groupMembers, listMembers,
    positionOf, groupOf, sections;
  // At start, and again for a changed list (see "a changed list" below).
  function take(data) {
    lists = Array.isArray(data.lists) && data.lists.length ? data.lists : [{ id: '', name: '' }];
    groups = Array.isArray(data.groups) ? data.groups : [];
    raw = Array.isArray(data.channels) ? data.channels : [];
    count = raw.length;
    ids = new Array(count); names = new Array(count); listOf = new Int32Array(count);
    byId = Object.create(null);
    groupMembers = groups.map(function () { return []; });
    listMembers = lists.map(function () { return []; });
    positionOf = new Int32Array(count); groupOf = new Int32Array(count);
    for (var i = 0; i < count; i++) {
      var c = raw[i], t = String(c[0]), cut = t.indexOf('*son#baslik=');
      ids[i] = t.slice(3, cut);
      names[i] = typeof c[5] === 'string' ? c[5] : t.slice(cut + 12);
      var g = groups[c[1]] ? c[1] : 0;
      var l = groups[g] && listMembers[groups[g][1]] ? groups[g][1] : 0;
      groupOf[i] = g;
      listOf[i] = l;
      byId[ids[i]] = i;
      if (groupMembers[g]) groupMembers[g].push(i);
      positionOf[i] = listMembers[l].push(i) - 1;
    }
    sections = lists.length > 1 || !!lists[0].id;
  }
  take(data);

  function load(key) {
    try { var v = JSON.parse(localStorage.getItem(key) || '[]'); return Array.isArray(v) ? v : []; }
    catch (e) { return []; }
  }
  function save(key, list) { try { localStorage.setItem(key, JSON.stringify(list)); } catch (e) {} }
  function known(id) { return byId[id] !== undefined; }
  var favs = load(FAV_KEY).filter(known);
  var recent = load(RECENT_KEY).filter(known);
  var favSet = Object.create(null);
  favs.forEach(function (id) { favSet[id] = true; });

  // Short lists open every group; a long one opens at its top, folded.
  var open = groups.map(function (x, g) { return count <= 200 || g === 0; });
  var mineOpen = { favs: true, recent: true };
  var current = '';
  if (document.title.indexOf('id=') === 0) current = document.title.slice(3).split('*')[0];

  // ------------------------------------------------------------------- search
  var folded = null, foldedUpTo = 0;
  function foldSome(upTo) {
    if (!folded) folded = new Array(count);
    // Plain ASCII names, most of a provider's list, fold to lower case alone:
    // normalising them would change nothing and cost most of the time.
    // eslint-disable-next-line no-control-regex -- the whole ASCII range, NUL included
    var ascii = /^[\x00-\x7f]*$/;
    for (; foldedUpTo < upTo && foldedUpTo < count; foldedUpTo++) {
      var name = names[foldedUpTo];
      folded[foldedUpTo] = ascii.test(name) ? name.toLowerCase() : zavrekFold(name);
    }
  }
  // Folded while the user looks at the list, so the first key press does not wait.
  function foldLater() {
    if (foldedUpTo >= count) return;
    foldSome(foldedUpTo + 5000);
    setTimeout(foldLater, 0);
  }
  var hits = null, hitCount = 0, groupHits = null; // null: no search
  function match() {
    var words = zavrekFold(search.value).split(/\s+/).filter(Boolean);
    if (!words.length) { hits = null; groupHits = null; }
    else {
      foldSome(count);
      hits = new Uint8Array(count); groupHits = new Int32Array(groups.length); hitCount = 0;
      for (var i = 0; i < count; i++) {
        var f = folded[i], ok = true;
        for (var w = 0; w < words.length && ok; w++) ok = f.indexOf(words[w]) >= 0;
        if (ok) { hits[i] = 1; hitCount++; groupHits[groupOf[i]]++; }
      }
    }
    main.classList.toggle('searching', !!hits);
    none.hidden = !hits || hitCount > 0;
  }
  function filter() {
    match();
    main.scrollTop = 0;
    layout();
    announce(hits ? (hitCount ? (texts.found || '%n').replace('%n', hitCount) : texts.none || '') : '');
  }
  search.addEventListener('input', filter);
  // Said once the typing pauses, not at every key.
  var announceTimer = null;
  function announce(text) {
    clearTimeout(announceTimer);
    announceTimer = setTimeout(function () { live.textContent = text; }, 400);
  }

  // ------------------------------------------------------------------- layout
  // Every line of the menu as [kind, what, top]: 's' a list's section, 'g' a
  // group head, 'm' the head of favourites or recently played, 'c' a channel of
  // a group, 'f' / 'r' a copy in favourites / recently played.
  var items = [], tops = [], height = 0;
  function add(kind, what, h) { items.push([kind, what]); tops.push(height); height += h; }
  function layout() {
    items = []; tops = []; height = 0;
    if (!hits) {
      [['favs', favs, 'f'], ['recent', recent, 'r']].forEach(function (m) {
        if (!m[1].length) return;
        add('m', m[0], HEAD);
        if (mineOpen[m[0]]) m[1].forEach(function (id) { add(m[2], byId[id], ROW); });
      });
    }
    var lastList = -1;
    for (var g = 0; g < groups.length; g++) {
      var members = groupMembers[g];
      if (!members.length || (hits && !groupHits[g])) continue;
      if (sections && groups[g][1] !== lastList) { lastList = groups[g][1]; add('s', lastList, SECTION); }
      add('g', g, HEAD);
      if (!hits && !open[g]) continue;
      for (var k = 0; k < members.length; k++)
        if (!hits || hits[members[k]]) add('c', members[k], ROW);
    }
    box.style.height = height + 'px';
    render();
  }

  // First line whose bottom is below `y`.
  function lineAt(y) {
    var lo = 0, hi = items.length - 1;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      if (tops[mid + 1] <= y) lo = mid + 1; else hi = mid;
    }
    return lo;
  }

  // ------------------------------------------------------------------ drawing
  var shown = new Map(); // line key -> element
  function keyOf(item) { return item[0] + item[1]; }
  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function initials(name) {
    var out = '', words = String(name).split(' ');
    for (var i = 0; i < words.length && out.length < 2; i++) {
      var m = /[\p{L}\p{N}]/u.exec(words[i].charAt(0));
      if (m) out += m[0].toUpperCase();
    }
    return out || '?';
  }
  function logoAddress(i) {
    var logo = raw[i][4];
    if (!logo) return '';
    return logo.indexOf('://') >= 0 ? logo : '/data/' + logo;
  }
  function makeChannel(i, mine) {
    var row = el('div', 'row' + (mine ? ' mine' : ''));
    if (mine) row.dataset.g = mine === 'f' ? 'favs' : 'recent';
    var b = el('button', 'ch');
    b.type = 'button';
    b.dataset.id = ids[i];
    b.appendChild(el('span', 'no', String(raw[i][2])));
    var logo = el('span', 'logo', initials(names[i]));
    logo.setAttribute('aria-hidden', 'true');
    var address = logoAddress(i);
    if (address) {
      var img = el('img');
      img.alt = ''; img.loading = 'lazy'; img.src = address;
      logo.appendChild(img);
    }
    b.appendChild(logo);
    var text = el('span', 'text');
    text.appendChild(el('span', 'name', names[i]));
    b.appendChild(text);
    b.appendChild(el('span', 'badge', BADGES[raw[i][3]] || ''));
    row.appendChild(b);
    var star = el('button', 'star');
    star.type = 'button'; star.tabIndex = -1;
    star.setAttribute('aria-label', (texts.star || '') + ': ' + names[i]);
    star.title = texts.star || '';
    row.appendChild(star);
    return row;
  }
  // What changes without the row being made again: stars, the playing mark, the guide.
  function refreshChannel(row, i) {
    var id = ids[i], fav = !!favSet[id], b = row.firstElementChild;
    row.classList.toggle('fav', fav);
    row.lastElementChild.setAttribute('aria-pressed', fav ? 'true' : 'false');
    var playing = id === current;
    b.classList.toggle('active', playing);
    if (playing) b.setAttribute('aria-current', 'true'); else b.removeAttribute('aria-current');
    var line = guideLine(id), now = b.querySelector('.now');
    if (!line) { if (now) now.remove(); return; }
    if (!now) { now = el('span', 'now'); b.querySelector('.text').appendChild(now); }
    if (now.textContent !== line) { now.textContent = line; now.title = line; }
  }
  // "updated 3 hours ago; the last try failed: …" for a list shown from its last
  // good copy, counted when drawn.
  function staleNote(list) {
    var t = texts.stale;
    if (!list || typeof list.error !== 'string' || !list.error || !t) return '';
    var age = '', updated = Number(list.updated) || 0;
    if (!updated) age = t.never || '';
    else {
      var minutes = Math.max(0, Math.floor((Date.now() - updated) / 60000));
      age = minutes < 60 ? String(t.minutes || '').replace('%n', minutes)
                         : String(t.hours || '').replace('%n', Math.floor(minutes / 60));
    }
    return age + '; ' + String(t.failed || '').replace('%1', list.error);
  }
  function makeHead(item) {
    var kind = item[0], h;
    if (kind === 's') {
      var sh = el('h2', 'section', lists[item[1]].name || '');
      var stale = staleNote(lists[item[1]]);
      if (stale) { sh.appendChild(el('span', 'lnote', stale)); sh.title = sh.textContent; }
      return sh;
    }
    h = el('h3', 'ghead' + (kind === 'm' ? ' mine' : ''));
    var b = el('button', 'group-head');
    b.type = 'button';
    b.dataset.g = item[1];
    var chev = el('span', 'chev'); chev.setAttribute('aria-hidden', 'true');
    b.appendChild(chev);
    b.appendChild(el('span', 'glabel',
      kind === 'm' ? (item[1] === 'favs' ? texts.favourites : texts.recent) || '' : groups[item[1]][0]));
    b.appendChild(el('span', 'gcount'));
    h.appendChild(b);
    if (kind === 'm') h.id = item[1];
    return h;
  }
  function refreshHead(h, item) {
    if (item[0] === 's') return;
    var b = h.firstElementChild, expanded, label;
    if (item[0] === 'm') {
      expanded = mineOpen[item[1]];
      label = String((item[1] === 'favs' ? favs : recent).length);
    } else {
      var all = groupMembers[item[1]].length;
      expanded = !!hits || open[item[1]];
      label = hits ? groupHits[item[1]] + ' / ' + all : String(all);
    }
    b.setAttribute('aria-expanded', expanded ? 'true' : 'false');
    h.classList.toggle('closed', !expanded);
    b.lastElementChild.textContent = label;
  }
  function render() {
    if (!items.length) { shown.forEach(function (e) { e.remove(); }); shown = new Map(); return; }
    var top = main.scrollTop, bottom = top + (main.clientHeight || 400);
    var first = lineAt(Math.max(0, top - OVERSCAN)), last = lineAt(bottom + OVERSCAN);
    var next = new Map();
    function draw(n) {
      var item = items[n], key = keyOf(item), e = shown.get(key);
      if (!e) {
        e = item[0] === 'c' || item[0] === 'f' || item[0] === 'r'
          ? makeChannel(item[1], item[0] === 'c' ? '' : item[0]) : makeHead(item);
        box.appendChild(e);
      }
      e.style.top = tops[n] + 'px';
      e.dataset.line = n;
      if (item[0] === 's' || item[0] === 'g' || item[0] === 'm') refreshHead(e, item);
      else refreshChannel(e, item[1]);
      next.set(key, e);
    }
    for (var n = first; n <= last; n++) draw(n);
    var focused = document.activeElement && document.activeElement.closest &&
      document.activeElement.closest('#rows > *');
    shown.forEach(function (e, key) {
      if (next.has(key)) return;
      if (e === focused && e.dataset.line < items.length && keyOf(items[e.dataset.line]) === key) {
        draw(+e.dataset.line);
        return;
      }
      e.remove();
    });
    shown = next;
    guideSoon();
  }
  var drawing = false;
  main.addEventListener('scroll', function () {
    if (drawing) return;
    drawing = true;
    requestAnimationFrame(function () { drawing = false; render(); });
  }, { passive: true });
  window.addEventListener('resize', function () { render(); });

  // ------------------------------------------------------ favourites and recent
  function toggleFavourite(id) {
    var at = favs.indexOf(id);
    if (at >= 0) favs.splice(at, 1); else favs.push(id);
    favSet = Object.create(null);
    favs.forEach(function (x) { favSet[x] = true; });
    save(FAV_KEY, favs);
    layout();
  }
  function played(id) {
    recent = [id].concat(recent.filter(function (x) { return x !== id; })).slice(0, RECENT_MAX);
    save(RECENT_KEY, recent);
    current = id;
    // Drawn right after the selection's answer has gone out, before anything else
    // runs: the program waits for the answer, a screenful waits for nobody.
    if (!relayout) {
      relayout = true;
      queueMicrotask(function () { relayout = false; layout(); });
    }
  }
  var relayout = false;
  function play(i) {
    document.title = typeof raw[i][0] === 'string' ? raw[i][0] : '';
    played(ids[i]);
  }

  // A logo shows once it has loaded; until then, and where it fails, the
  // channel's initials under it.
  box.addEventListener('load', function (e) {
    if (e.target && e.target.tagName === 'IMG') e.target.classList.add('ok');
  }, true);
  box.addEventListener('error', function (e) {
    if (e.target && e.target.tagName === 'IMG') e.target.remove();
  }, true);

  function lineOf(e) {
    var row = e && e.closest && e.closest('#rows > *');
    return row ? +row.dataset.line : -1;
  }
  box.addEventListener('click', function (e) {
    var n = lineOf(e.target);
    if (n < 0 || n >= items.length) return;
    var item = items[n];
    if (e.target.closest('.star')) { toggleFavourite(ids[item[1]]); return; }
    if (e.target.closest('.ch')) { play(item[1]); return; }
    if (e.target.closest('.group-head')) {
      if (item[0] === 'm') mineOpen[item[1]] = !mineOpen[item[1]];
      else if (!hits) open[item[1]] = !open[item[1]];
      layout();
    }
  });

  // ---------------------------------------------------------------- keyboard
  // "/" or Ctrl+F to the search box, arrows through the lines that show (Left
  // and Right fold and unfold a group), Enter plays (a focused button clicks
  // itself), "*" or "f" stars, Escape clears the search.
  function focusLine(n) {
    if (n < 0 || n >= items.length) return;
    var h = n + 1 < items.length ? tops[n + 1] - tops[n] : height - tops[n];
    if (tops[n] < main.scrollTop) main.scrollTop = tops[n];
    else if (tops[n] + h > main.scrollTop + main.clientHeight) main.scrollTop = tops[n] + h - main.clientHeight;
    render();
    var e = shown.get(keyOf(items[n]));
    var target = e && e.querySelector('button');
    if (target) target.focus({ preventScroll: true });
  }
  // A search unfolds every group it finds in: their heads are then only labels.
  function focusable(n) { return items[n] && items[n][0] !== 's' && !(hits && items[n][0] === 'g'); }
  function move(from, step) {
    var n = from < 0 ? (step > 0 ? -1 : items.length) : from;
    do n += step; while (n >= 0 && n < items.length && !focusable(n));
    if (n < 0) { search.focus(); return; }
    if (n >= items.length) return;
    focusLine(n);
  }
  function headOf(n) {
    for (; n >= 0; n--) if (items[n][0] === 'g' || items[n][0] === 'm') return n;
    return -1;
  }
  document.addEventListener('keydown', function (e) {
    var inSearch = e.target === search;
    if ((e.ctrlKey || e.metaKey) && !e.altKey && (e.key === 'f' || e.key === 'F')) {
      search.focus(); search.select(); e.preventDefault(); return;
    }
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    var n = inSearch ? -1 : lineOf(e.target);
    if (e.key === '/' && !inSearch) { search.focus(); search.select(); e.preventDefault(); return; }
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      if (inSearch && e.key === 'ArrowUp') return;
      move(n, e.key === 'ArrowDown' ? 1 : -1);
      e.preventDefault();
      return;
    }
    if (!inSearch && (e.key === 'Home' || e.key === 'End') && items.length) {
      move(e.key === 'Home' ? -1 : items.length, e.key === 'Home' ? 1 : -1);
      e.preventDefault();
      return;
    }
    if (!inSearch && n >= 0 && (e.key === 'ArrowLeft' || e.key === 'ArrowRight')) {
      var item = items[n], head = item[0] === 'g' || item[0] === 'm' ? n : headOf(n);
      if (head < 0) return;
      var h = items[head], want = e.key === 'ArrowRight';
      var isOpen = h[0] === 'm' ? mineOpen[h[1]] : (!!hits || open[h[1]]);
      if (head !== n && !want) { focusLine(head); e.preventDefault(); return; }
      if (isOpen !== want && !(h[0] === 'g' && hits)) {
        if (h[0] === 'm') mineOpen[h[1]] = want; else open[h[1]] = want;
        layout();
        focusLine(head);
      }
      e.preventDefault();
      return;
    }
    if (inSearch && e.key === 'Enter') {
      for (var k = 0; k < items.length; k++) {
        if (items[k][0] === 'c') { focusLine(k); play(items[k][1]); break; }
      }
      e.preventDefault();
      return;
    }
    if (e.key === 'Escape' && search.value) {
      search.value = ''; filter(); search.focus(); e.preventDefault(); return;
    }
    if (!inSearch && (e.key === '*' || e.key === 'f') && n >= 0 && items[n][0] !== 'g' &&
        items[n][0] !== 'm' && items[n][0] !== 's') {
      // The favourites above move the lines: the focus stays with the row itself.
      var key = keyOf(items[n]);
      toggleFavourite(ids[items[n][1]]);
      for (var j = 0; j < items.length; j++) if (keyOf(items[j]) === key) { focusLine(j); break; }
      e.preventDefault();
    }
  });

  // ------------------------------------------------------------------ the guide
  // Now and next for the channels in view only: the whole guide of a long list
  // would be megabytes nobody looks at. Asked again when the first shown
  // programme ends.
  var guide = Object.create(null); // id -> {p: programmes, until: ms to ask again}
  var asking = Object.create(null);
  function clock(ms) {
    var d = new Date(ms);
    return ('0' + d.getHours()).slice(-2) + ':' + ('0' + d.getMinutes()).slice(-2);
  }
  function upcoming(id) {
    var now = Date.now(), g = guide[id];
    return g ? g.p.filter(function (p) { return p[1] > now; }) : [];
  }
  function guideLine(id) {
    var shows = upcoming(id);
    if (!shows.length) return '';
    var now = Date.now(), p = shows[0];
    var line = (p[0] <= now ? '' : clock(p[0]) + ' ') + p[2];
    if (shows[1]) line += '  \u2022  ' + clock(shows[1][0]) + ' ' + shows[1][2];
    return line;
  }
  function askGuide(wanted, then) {
    if (!cfg.guide || !wanted.length) { if (then) then(); return; }
    wanted.forEach(function (id) { asking[id] = true; });
    fetch(cfg.guide + '?ids=' + wanted.map(encodeURIComponent).join(','), { cache: 'no-cache' })
      .then(function (r) { return r.ok ? r.json() : { channels: {} }; })
      .then(function (answer) {
        var now = Date.now(), channels = answer.channels || {};
        wanted.forEach(function (id) {
          delete asking[id];
          var p = Array.isArray(channels[id]) ? channels[id] : [];
          var ends = p.length ? p[0][1] : Infinity;
          // A guide still being read is asked again in a moment.
          guide[id] = { p: p, until: answer.pending ? now + 3000 : Math.min(ends + 1000, now + 30 * 60000) };
        });
        render();
        if (then) then();
      }).catch(function () {
        var later = Date.now() + 5 * 60000;
        wanted.forEach(function (id) { delete asking[id]; guide[id] = { p: [], until: later }; });
        if (then) then();
      });
  }
  var guideTimer = null;
  function guideSoon() {
    if (guideTimer) return;
    guideTimer = setTimeout(function () {
      guideTimer = null;
      var now = Date.now(), wanted = [];
      shown.forEach(function (e) {
        var b = e.querySelector('.ch');
        var id = b && b.dataset.id;
        if (id && !asking[id] && (!guide[id] || guide[id].until <= now) && wanted.indexOf(id) < 0)
          wanted.push(id);
      });
      askGuide(wanted.slice(0, 200));
    }, 150);
  }
  // Programmes end while the menu stays open.
  setInterval(function () { render(); }, 60000);

  // ------------------------------------------------------- channel switching
  // For the program (channel keys, typed numbers, the desktop's Next/Previous).
  // It asks from its own script world with a JSON text in a
  // "zavrek-channel-request" event (texts cross worlds, objects do not) and hears
  // the answer in a "zavrek-channel-answer" event. Steps and numbers follow the
  // list's own order, never the favourites or recent copies, the search or the
  // folded groups: what the menu shows at the moment must not change the channel
  // a key leads to.
  function listFor(from) {
    var i = byId[from];
    return listMembers[i !== undefined ? listOf[i] : 0] || [];
  }
  // Each list's numbers, looked up once: typed numbers come key after key.
  var numbered = [];
  function byNumber(number, from) {
    var i = byId[from], l = i !== undefined ? listOf[i] : 0;
    if (!numbered[l]) {
      numbered[l] = new Map();
      (listMembers[l] || []).forEach(function (k) {
        if (!numbered[l].has(raw[k][2])) numbered[l].set(raw[k][2], k);
      });
    }
    var found = numbered[l].get(number);
    return found === undefined ? -1 : found;
  }
  function answer(reply) {
    document.dispatchEvent(new CustomEvent('zavrek-channel-answer', { detail: JSON.stringify(reply) }));
  }
  // Selected exactly as a click selects, so the program cannot tell them apart.
  function select(i) {
    if (i < 0 || i === undefined) return '';
    play(i);
    return ids[i];
  }
  function describe(id) {
    var i = byId[id];
    if (i === undefined) { answer({ op: 'describe', id: id, found: false }); return; }
    var shows = upcoming(id), now = Date.now();
    var onNow = shows[0] && shows[0][0] <= now ? shows[0] : null;
    var after = onNow ? shows[1] : shows[0];
    var logo = logoAddress(i);
    answer({ op: 'describe', id: id, found: true, number: raw[i][2], name: names[i],
             list: lists[listOf[i]].name || '', logo: logo ? new URL(logo, location.href).href : '',
             now: onNow ? onNow[2] : '', nowStart: onNow ? onNow[0] : 0, nowEnd: onNow ? onNow[1] : 0,
             next: after ? after[2] : '' });
  }
  document.addEventListener('zavrek-channel-request', function (e) {
    var req;
    try { req = JSON.parse(typeof e.detail === 'string' ? e.detail : ''); } catch (err) { return; }
    if (!req || typeof req !== 'object') return;
    var from = typeof req.from === 'string' ? req.from : '';
    var number = typeof req.number === 'number' ? req.number : parseInt(req.number, 10);
    if (req.op === 'step') {
      var list = listFor(from), delta = parseInt(req.delta, 10) || 0, target = -1;
      if (list.length) {
        var i = byId[from];
        target = i === undefined ? list[0]
          : list[(((positionOf[i] + delta) % list.length) + list.length) % list.length];
      }
      answer({ op: 'step', id: select(target) });
    } else if (req.op === 'tune') {
      answer({ op: 'tune', id: select(byNumber(number, from)) });
    } else if (req.op === 'lookup') {
      var found = byNumber(number, from);
      answer(found >= 0 ? { op: 'lookup', number: number, found: true, id: ids[found], name: names[found] }
                        : { op: 'lookup', number: number, found: false });
    } else if (req.op === 'describe') {
      var id = typeof req.id === 'string' ? req.id : '';
      var g = guide[id];
      // A channel out of view has no guide lines here yet: asked for first.
      if (byId[id] !== undefined && (!g || g.until <= Date.now())) askGuide([id], function () { describe(id); });
      else describe(id);
    }
  });

  // ------------------------------------------------------------ a changed list
  // The server reads a changed list by itself (a provider's list refreshed, a
  // file edited). The open menu asks now and then whether its page changed (a
  // conditional request: unchanged, it costs a 304) and takes the new channels in
  // place, keeping the scroll position, the folded groups, the search and the
  // focus. It sets no title: a title would be a selection.
  var POLL_MS = cfg.poll > 0 ? cfg.poll : 15000;
  var dataNode = document.getElementById('menu-data');
  var dataText = dataNode ? dataNode.textContent : '';
  var pageTag = null;
  function groupKey(grp) {
    var list = lists[grp[1]];
    return (list ? list.id : '') + '\n' + grp[0];
  }
  function update(text) {
    var node = new DOMParser().parseFromString(text, 'text/html').getElementById('menu-data');
    if (!node || node.textContent === dataText) return;
    var next;
    try { next = JSON.parse(node.textContent) || {}; } catch (e) { return; }
    dataText = node.textContent;
    var wasOpen = Object.create(null);
    groups.forEach(function (grp, g) { wasOpen[groupKey(grp)] = open[g]; });
    var active = document.activeElement, focusKey = null;
    if (active && active.closest && active.closest('#rows > *')) {
      var n = lineOf(active), item = items[n];
      if (item && (item[0] === 'c' || item[0] === 'f' || item[0] === 'r')) focusKey = [item[0], ids[item[1]]];
      else if (item && item[0] === 'g') focusKey = ['g', groupKey(groups[item[1]])];
      else if (item && item[0] === 'm') focusKey = ['m', item[1]];
    }
    take(next);
    open = groups.map(function (grp, g) {
      var key = groupKey(grp);
      return key in wasOpen ? wasOpen[key] : count <= 200 || g === 0;
    });
    favs = load(FAV_KEY).filter(known);
    recent = load(RECENT_KEY).filter(known);
    favSet = Object.create(null);
    favs.forEach(function (id) { favSet[id] = true; });
    folded = null; foldedUpTo = 0; numbered = [];
    // Rows are keyed by their place in the list, which the change moves.
    shown.forEach(function (e) { e.remove(); });
    shown = new Map();
    var top = main.scrollTop;
    match();
    layout();
    main.scrollTop = Math.min(top, Math.max(0, height - main.clientHeight));
    render();
    if (focusKey) {
      for (var k = 0; k < items.length; k++) {
        var it = items[k], same = it[0] === focusKey[0] &&
          (it[0] === 'g' ? groupKey(groups[it[1]]) === focusKey[1]
                         : it[0] === 'm' ? it[1] === focusKey[1] : ids[it[1]] === focusKey[1]);
        if (same) { focusLine(k); break; }
      }
    }
    window.zavrekMenu.count = count;
    setTimeout(foldLater, 300);
  }
  function poll() {
    fetch(location.href, { cache: 'no-cache', credentials: 'same-origin' })
      .then(function (r) {
        var tag = r.headers.get('ETag');
        if (!r.ok || (tag && tag === pageTag)) return '';
        pageTag = tag;
        return r.text();
      })
      .then(function (text) { if (text) update(text); })
      .catch(function () {})
      .then(function () { setTimeout(poll, POLL_MS); });
  }
  setTimeout(poll, POLL_MS);

  // ------------------------------------------------------------------- start
  // After a theme change the playing channel is in view, its group open.
  var playing = byId[current];
  if (playing !== undefined) open[groupOf[playing]] = true;
  layout();
  if (playing !== undefined) {
    for (var n = 0; n < items.length; n++) {
      if (items[n][0] === 'c' && items[n][1] === playing) {
        main.scrollTop = Math.max(0, tops[n] - main.clientHeight / 2);
        render();
        break;
      }
    }
  }
  // For measurements: when the first rows have been painted.
  requestAnimationFrame(function () {
    setTimeout(function () { if (performance.mark) performance.mark('zavrek-menu-rows'); }, 0);
  });
  setTimeout(foldLater, 300);
  window.zavrekMenu = { fold: zavrekFold, favourites: function () { return favs.slice(); },
    recent: function () { return recent.slice(); }, count: count,
    // The kinds of the menu's lines, drawn or not (for tests).
    lines: function () { return items.map(function (item) { return item[0]; }); } };
})();
