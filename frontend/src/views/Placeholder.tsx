// Stand-in for views that are not built yet: themed, with a title, so the router is whole.
import type { ComponentChildren } from "preact";
import { settings } from "../stores/settings";
import { useStore } from "../stores/store";

export function ThemedRoot({ kind, children }: { kind: string; children?: ComponentChildren }) {
  const theme = useStore(settings.store, (s) => s.pixelTheme);
  return (
    <div class={`view-root view-${kind}`} data-pixel-theme={theme}>
      {children}
    </div>
  );
}

export function Placeholder({ kind, title, lines = [] }: { kind: string; title: string; lines?: string[] }) {
  return (
    <ThemedRoot kind={kind}>
      <section class="placeholder pixel-panel">
        <h1 class="pixel-title">{title}</h1>
        {lines.map((line) => (
          <p class="pixel-muted">{line}</p>
        ))}
      </section>
    </ThemedRoot>
  );
}
