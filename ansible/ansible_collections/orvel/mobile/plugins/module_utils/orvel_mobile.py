# -*- coding: utf-8 -*-
# The one way the modules of this collection run OrvelMobile: a command-line
# mode with --json, whose single JSON object on standard output is the
# result. Human texts and progress go to the program's standard error and are
# only handed back when the mode failed.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

from ansible.module_utils.common.text.converters import to_native


# The options every module of the collection takes.
COMMON_ARGUMENT_SPEC = dict(
    folder=dict(type='path', required=True),
    program=dict(type='str', default='OrvelMobile'),
)


def lines_text(lines):
    """The text of a file holding these lines, as --diff shows it."""
    if not lines:
        return ''
    return '\n'.join(lines) + '\n'


def text_diff(before, after, before_header, after_header):
    return dict(before=before, after=after, before_header=before_header, after_header=after_header)


def file_result(module, result, src, unit_header):
    """What a module that makes the unit hold a file's lines returns.

    The program's before (the unit's lines) and after (the file's), whether
    they differed, and with --diff the two as file texts.
    """
    before = result.get('before', [])
    after = result.get('after', [])
    output = dict(
        changed=bool(result.get('changed', False)),
        file=result.get('file', src),
        before=before,
        after=after,
    )
    if module._diff:
        output['diff'] = text_diff(lines_text(before), lines_text(after), unit_header, src)
    return output


def _program(module):
    program = module.params['program']
    if '/' in program:
        return program
    # A bare name is looked up on the PATH, and a missing program fails the
    # task saying so instead of a later "No such file".
    return module.get_bin_path(program, required=True)


def _parse(stdout):
    text = stdout.strip()
    if not text:
        return None
    try:
        value = json.loads(text)
    except ValueError:
        # The program prints one object; anything before it (a library's
        # warning on standard output) is not ours, so the last line is
        # taken.
        try:
            value = json.loads(text.splitlines()[-1])
        except ValueError:
            return None
    return value if isinstance(value, dict) else None


def run_mode(module, mode, stdin_text=None):
    """Runs OrvelMobile --folder FOLDER MODE... --json and returns its object.

    stdin_text (the owner password) is written to the program's standard
    input followed by a newline; it never goes on the command line, where
    other users and the process list would see it. A mode that fails ends the
    task with the program's reason.
    """
    args = [_program(module), '--folder', module.params['folder']] + list(mode) + ['--json']
    # run_command appends the newline itself when binary_data is False.
    rc, stdout, stderr = module.run_command(args, data=stdin_text, binary_data=False)
    result = _parse(stdout)
    if result is None:
        module.fail_json(msg='OrvelMobile printed no result (exit status %d): %s'
                         % (rc, to_native(stderr).strip() or 'no message'),
                         rc=rc, stdout=stdout, stderr=stderr, cmd=args)
    if rc != 0 or not result.get('ok', False):
        reason = result.get('reason') or to_native(stderr).strip() or 'exit status %d' % rc
        # The mode's details (what the unit holds after a failed load, why
        # the port was busy) stay beside the reason.
        details = dict((k, v) for k, v in result.items()
                       if k not in ('ok', 'changed', 'reason', 'msg', 'rc', 'stderr', 'cmd'))
        # A load that failed halfway may have changed the unit already.
        module.fail_json(msg=reason, reason=reason, changed=bool(result.get('changed', False)),
                         rc=rc, stderr=stderr, cmd=args, **details)
    return result
