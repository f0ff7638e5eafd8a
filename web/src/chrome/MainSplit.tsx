// The main area: the central host and the side panel, split by a handle;
// the sizes the user sets are kept in local storage under the split's id.
import type { ReactNode } from "react";
import { Group, Panel, Separator, useDefaultLayout } from "react-resizable-panels";
import { readLocal, writeLocal } from "../lib/localStore";

export const kSplitId = "vivu-vevar-split";
const kGuardedStorage = { getItem: readLocal, setItem: writeLocal };

export function MainSplit({ central, side }: { central: ReactNode; side: ReactNode }) {
  const { defaultLayout, onLayoutChanged } = useDefaultLayout({ id: kSplitId, storage: kGuardedStorage });
  return (
    <Group
      id={kSplitId}
      className="split"
      orientation="horizontal"
      defaultLayout={defaultLayout}
      onLayoutChanged={onLayoutChanged}
    >
      <Panel id="central" className="split__central" defaultSize="83%" minSize="55%">
        {central}
      </Panel>
      <Separator className="split__handle" />
      <Panel id="side" className="split__side" defaultSize="17%" minSize="14%" maxSize="26%">
        {side}
      </Panel>
    </Group>
  );
}
