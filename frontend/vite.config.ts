/// <reference types="vitest/config" />
import { availableParallelism } from "node:os";
import { defineConfig, type Plugin } from "vite";
import { headlessDriver } from "./dev/driver-plugin";

// The development server gives every page a stand-in bridge so that views can be
// looked at in a plain browser, its timer run by the in-memory back end (dev/driver-plugin.ts).
// The production build never contains either. The development server's own client (module
// reloads over a socket, styles injected as elements) and the browser checks' injected
// scripts are not what the content security policy allows, so it serves pages without it.
function standInBridge(): Plugin {
  return {
    name: "tandlet-stand-in-bridge",
    transformIndexHtml: {
      order: "pre",
      handler(html, ctx) {
        if (!ctx.server) return html.replace("<!--stand-in-bridge-->", "");
        return html
          .replace(/<meta\s+http-equiv="Content-Security-Policy"[^>]*>/, "")
          .replace("<!--stand-in-bridge-->", '<script type="module" src="/dev/standin.ts"></script>');
      },
    },
  };
}

export default defineConfig({
  base: "./",
  plugins: [standInBridge(), headlessDriver()],
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    target: "es2020",
    rollupOptions: {
      input: "index.html",
      output: { inlineDynamicImports: true },
    },
  },
  test: {
    environment: "happy-dom",
    // A zone with daylight-saving changes, so date arithmetic is tested where it can go wrong.
    env: { TZ: "Europe/Berlin" },
    include: ["tests/**/*.test.{ts,tsx}"],
    // The browser checks' workers mostly wait on Chromium: with two or more, their two files
    // run side by side even where vitest would leave a core for itself.
    maxWorkers: Math.max(2, availableParallelism() - 1),
    // The test files share their worker's modules rather than loading them again for each
    // file: that was most of the page tests' time. Each test sets up the state it reads.
    isolate: false,
  },
});
