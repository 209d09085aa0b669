// The promotion banner: turns to the next slide now and then.
(function(){
  var s = document.querySelectorAll('.slide'), d = document.querySelectorAll('.dots i'), i = Number(document.body.dataset.first) || 0;
  var hold = document.getElementById('hold');
  // Held while the pointer or the focus is on the banner, and for as long as the
  // user asks with the button or the H key: nothing moves under someone reading.
  var pointer = false, focus = false, asked = false;
  function show() {
    var held = asked || pointer || focus;
    document.body.classList.toggle('held', asked);
    if (hold) hold.setAttribute('aria-pressed', asked ? 'true' : 'false');
    document.body.dataset.held = held ? '1' : '';
  }
  function toggle() { asked = !asked; show(); }
  document.addEventListener('mouseover', function(){ pointer = true; show(); });
  document.addEventListener('mouseout', function(e){ if (!e.relatedTarget) { pointer = false; show(); } });
  document.addEventListener('focusin', function(){ focus = true; show(); });
  document.addEventListener('focusout', function(e){ if (!e.relatedTarget) { focus = false; show(); } });
  window.addEventListener('blur', function(){ focus = false; show(); });
  if (hold) hold.addEventListener('click', toggle);
  document.addEventListener('keydown', function(e){
    if ((e.key === 'h' || e.key === 'H') && !e.ctrlKey && !e.altKey && !e.metaKey) { toggle(); e.preventDefault(); }
  });
  show();
  // A slide change now and then, never while nobody can see it or the user
  // asked for less motion.
  if (window.matchMedia && matchMedia('(prefers-reduced-motion: reduce)').matches) return;
  setInterval(function(){
    if (document.hidden || document.body.dataset.held) return;
    s[i].classList.remove('on'); d[i].classList.remove('on');
    i = (i + 1) % s.length;
    s[i].classList.add('on'); d[i].classList.add('on');
  }, 10000);
})();
