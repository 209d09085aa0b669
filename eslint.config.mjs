// Lints the pages' scripts: the server's (content/assets) and the program's own
// (panes/ui). They are plain scripts that a page loads or the program injects,
// not modules, and they run in the web engine's browser. What the build copies and
// the players it vendors from npm are not ours.
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["build*/", "server/share/", "node_modules/"] },
  js.configs.recommended,
  {
    files: ["server/content/assets/*.js", "src/panes/ui/*.js"],
    languageOptions: {
      ecmaVersion: 2020,
      sourceType: "script",
      globals: {
        ...globals.browser,
      },
    },
    rules: {
      // The scripts catch what a page or the engine may throw and go on without
      // it: a caught error left unused, in an empty block, is the intent.
      "no-unused-vars": ["error", { caughtErrors: "none" }],
      "no-empty": ["error", { allowEmptyCatch: true }],
    },
  },
];
