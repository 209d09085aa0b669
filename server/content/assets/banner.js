// The promotion banner: turns to the next slide now and then.
(function(){
  var s = document.querySelectorAll('.slide'), d = document.querySelectorAll('.dots i'), i = Number(document.body.dataset.first) || 0;
  // A slide change now and then, never while nobody can see it or the user
  // asked for less motion.
  if (window.matchMedia && matchMedia('(prefers-reduced-motion: reduce)').matches) return;
  setInterval(function(){
    if (document.hidden) return;
    s[i].classList.remove('on'); d[i].classList.remove('on');
    i = (i + 1) % s.length;
    s[i].classList.add('on'); d[i].classList.add('on');
  }, 10000);
})();
