import { render } from "preact";
import { currentKind, RenderBoundary, Root } from "./app";
import "./styles/themes.css";
import "./styles/base.css";

const root = document.getElementById("root");
if (root) {
  const kind = currentKind();
  // Kinds found through the window label still need their page styling.
  if (!document.documentElement.hasAttribute("data-window")) document.documentElement.setAttribute("data-window", kind);
  root.textContent = ""; // drops the boot fallback
  render(
    <RenderBoundary>
      <Root kind={kind} />
    </RenderBoundary>,
    root,
  );
}
