/* a stand-in for mpegts.js */
window.mpegts = {};
