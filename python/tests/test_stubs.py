"""The type stubs and the docstrings cover what the package holds."""

import ast
import inspect
import pathlib

import kvoi

STUBS = pathlib.Path(kvoi.__file__).with_name("__init__.pyi")


def stub_names():
    """The stubs' module names and, per class, its members with those of its
    stub-only bases (_Codes, _GetMessageOptions)."""
    tree = ast.parse(STUBS.read_text())
    classes, names = {}, set()
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            members = set()
            for base in node.bases:
                if isinstance(base, ast.Name) and base.id in classes:
                    members |= classes[base.id]
            for item in node.body:
                if isinstance(item, (ast.FunctionDef, ast.AnnAssign)):
                    members.add(item.name if isinstance(item, ast.FunctionDef)
                                else item.target.id)
            classes[node.name] = members
            names.add(node.name)
        elif isinstance(node, ast.FunctionDef):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return names, classes


def public(names):
    return {name for name in names if not name.startswith("_")}


# What a package built without the broker layer lacks.
BROKER_NAMES = {"AmqpOptions", "AmqpConnection", "AmqpQueue", "KVAMQP_NO_WAIT",
                "KVAMQP_WAIT_UNLIMITED"}


def test_stubs_name_every_public_name():
    names, classes = stub_names()
    expected = public(names) if kvoi.amqp_available else public(names) - BROKER_NAMES
    assert expected == public(dir(kvoi))
    for name in public(dir(kvoi)):
        cls = getattr(kvoi, name)
        if isinstance(cls, type) and not issubclass(cls, Exception):
            runtime = {member for member in dir(cls) if not member.startswith("_")}
            assert runtime == public(classes[name]), name


def test_every_class_and_member_is_explained():
    for name in public(dir(kvoi)):
        cls = getattr(kvoi, name)
        if not isinstance(cls, type):
            continue
        assert (cls.__doc__ or "").strip(), name
        for member, value in vars(cls).items():
            if member.startswith("_"):
                continue
            if isinstance(value, property):
                assert (value.__doc__ or "").strip(), f"{name}.{member}"
            elif inspect.isroutine(getattr(cls, member)):
                # The extension's docstrings start with the signature line.
                doc = getattr(cls, member).__doc__ or ""
                assert doc.partition("\n")[2].strip(), f"{name}.{member}"
