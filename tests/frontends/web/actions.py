"""Input as WebDriver describes it, shared by its two dialects (classic over HTTP, BiDi over a
websocket): a key press is a key source's keyDown and keyUp, a click or a tap a pointer source's move,
down and up at a point of the viewport."""

# WebDriver's code points for the keys the cases press.
KEYS = {"ArrowLeft": "\ue012", "ArrowUp": "\ue013", "ArrowRight": "\ue014", "ArrowDown": "\ue015",
        "Enter": "\ue007", "Escape": "\ue00c", "Tab": "\ue004", "F2": "\ue032", "F3": "\ue033"}
ALT = "\ue00a"


def key_press(key, modifiers=0):
    """modifiers as the DevTools protocol counts them: 1 is Alt, the only one the cases use."""
    value = KEYS.get(key, key)
    held = [ALT] if modifiers & 1 else []
    steps = [{"type": "keyDown", "value": k} for k in held]
    steps += [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
    steps += [{"type": "keyUp", "value": k} for k in reversed(held)]
    return [{"type": "key", "id": "keyboard", "actions": steps}]


def pointer_press(x, y, kind):
    return [{"type": "pointer", "id": kind, "parameters": {"pointerType": kind},
             "actions": [{"type": "pointerMove", "x": int(round(x)), "y": int(round(y)), "origin": "viewport",
                          "duration": 0},
                         {"type": "pointerDown", "button": 0},
                         {"type": "pointerUp", "button": 0}]}]


def as_json_expression(expression):
    """The expression's value (a promise's once settled) as JSON text: both dialects hand back plain
    JSON values that way, whatever each does with objects of its own."""
    return f"(async () => JSON.stringify(await ({expression})))()"
