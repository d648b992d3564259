#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: upload
short_description: Loads a software image into the modem unit
description:
  - Runs C(OrvelMobile --upload SRC --json) with the vessel's settings folder.
  - The settings folder records the SHA-256 of the last image loaded
    successfully. The image is sent only when its SHA-256 differs from that
    record, or always with I(force); otherwise nothing is sent and the task
    reports C(changed=false).
  - In check mode the program tells only whether it would send the image
    (C(--check)) and writes nothing.
  - With C(--diff) the recorded image and the new one are shown by their
    SHA-256.
version_added: "0.1.0"
author: OrvelMobile developers
extends_documentation_fragment:
  - orvel.mobile.common
options:
  src:
    description:
      - The software image (.mbd) on the managed host.
    type: path
    required: true
  force:
    description:
      - Send the image even when the record says the unit holds it already
        (e.g. after the unit was loaded from another PC).
    type: bool
    default: false
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
notes:
  - A load takes minutes and reboots the unit; the unit carries no traffic
    meanwhile. Give the task a long enough C(async) or run it at a quiet time.
'''

EXAMPLES = r'''
- name: Copy the new software to the PC
  ansible.builtin.copy:
    src: files/unit-2.14.mbd
    dest: /srv/orvel/unit.mbd
    mode: "0644"

- name: Load it where it is not loaded yet
  orvel.mobile.upload:
    folder: /srv/orvel
    src: /srv/orvel/unit.mbd
'''

RETURN = r'''
sha256:
  description: The SHA-256 of the image.
  returned: success
  type: str
recorded_sha256:
  description: The SHA-256 of the last image loaded from this settings folder; empty when none.
  returned: success
  type: str
recorded_time:
  description: When that image was loaded; empty when none.
  returned: success
  type: str
blocks_sent:
  description: The data blocks sent.
  returned: when the image was sent
  type: int
seconds:
  description: How long the load took.
  returned: when the image was sent
  type: float
reason:
  description: Why the load failed, and what the unit then holds.
  returned: failure
  type: str
'''

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.orvel.mobile.plugins.module_utils.orvel_mobile import (
    COMMON_ARGUMENT_SPEC,
    run_mode,
    text_diff,
)


def record_text(sha256):
    return 'sha256 %s\n' % sha256 if sha256 else ''


def main():
    spec = dict(COMMON_ARGUMENT_SPEC)
    spec.update(
        src=dict(type='path', required=True),
        force=dict(type='bool', default=False),
    )
    module = AnsibleModule(argument_spec=spec, supports_check_mode=True)
    src = module.params['src']
    mode = ['--upload', src]
    if module.params['force']:
        mode.append('--force')
    if module.check_mode:
        mode.append('--check')
    result = run_mode(module, mode)

    output = dict((k, v) for k, v in result.items() if k not in ('ok', 'changed', 'reason'))
    output['changed'] = bool(result.get('changed', False))
    if module._diff:
        # The time goes in the header, so that the texts differ only when
        # the images do.
        when = result.get('recorded_time', '')
        output['diff'] = text_diff(
            record_text(result.get('recorded_sha256', '')), record_text(result.get('sha256', '')),
            'image loaded %s' % when if when else 'no image loaded from this folder', src)
    module.exit_json(**output)


if __name__ == '__main__':
    main()
