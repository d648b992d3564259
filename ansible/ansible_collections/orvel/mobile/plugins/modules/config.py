#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: config
short_description: Enforces the modem unit's device configuration
description:
  - Runs C(OrvelMobile --config-load SRC --json) with the vessel's settings
    folder, so that the unit holds exactly the devices of the .cfg file I(src).
  - The program compares the unit's devices with the file's, paired by
    terminal id, first. When they are equal it sends nothing to the unit and
    the task reports C(changed=false); otherwise it replaces the unit's whole
    device configuration at owner level, reads it back and restarts the unit.
  - In check mode the program compares only (C(--check)) and writes nothing,
    neither to the unit nor to the settings folder.
  - With C(--diff) the unit's config lines before and the file's lines are
    shown as file texts.
version_added: "0.1.0"
author: OrvelMobile developers
extends_documentation_fragment:
  - orvel.mobile.common
options:
  src:
    description:
      - The .cfg file on the managed host, one config line per device (as
        C(OrvelMobile --config-save) writes it). Copy it there first, e.g.
        with M(ansible.builtin.copy).
    type: path
    required: true
  owner_password:
    description:
      - The unit's owner password, needed when the unit is at user level and
        its configuration has to change.
      - It reaches the program on its standard input, never on a command
        line, and is kept out of the task's result and logs. Keep it in
        Ansible Vault.
      - When it is not given and a load needs it, the task fails with the
        program's reason.
    type: str
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
notes:
  - A load restarts the unit; calls in progress on it are cut off.
'''

EXAMPLES = r'''
- name: Copy the fleet's device configuration to the PC
  ansible.builtin.copy:
    src: files/fleet.cfg
    dest: /srv/orvel/fleet.cfg
    mode: "0644"

- name: Enforce it on the unit
  orvel.mobile.config:
    folder: /srv/orvel
    src: /srv/orvel/fleet.cfg
    owner_password: "{{ vault_orvel_owner_password }}"
'''

RETURN = r'''
file:
  description: The .cfg file that was compared or loaded.
  returned: success
  type: str
before:
  description: The unit's config lines before the task.
  returned: success
  type: list
  elements: str
after:
  description: The file's config lines, which the unit holds after a load.
  returned: success
  type: list
  elements: str
differences:
  description:
    - The devices that differ, paired by terminal id; C(added) and C(removed)
      are config lines, C(changed) holds pairs of C(before) and C(after).
  returned: success
  type: dict
  sample: {"added": [], "removed": [], "changed": [{"before": "1 0 0 20 ...", "after": "1 0 0 30 ..."}]}
reason:
  description: Why the load failed, and what the unit then holds.
  returned: failure
  type: str
'''

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.orvel.mobile.plugins.module_utils.orvel_mobile import (
    COMMON_ARGUMENT_SPEC,
    file_result,
    run_mode,
)


def main():
    spec = dict(COMMON_ARGUMENT_SPEC)
    spec.update(
        src=dict(type='path', required=True),
        owner_password=dict(type='str', no_log=True),
    )
    module = AnsibleModule(argument_spec=spec, supports_check_mode=True)
    src = module.params['src']
    if module.check_mode:
        # Only compares: no owner level is needed, so the password stays
        # where it is.
        result = run_mode(module, ['--config-load', src, '--check'])
    else:
        result = run_mode(module, ['--config-load', src], stdin_text=module.params['owner_password'])

    output = file_result(module, result, src, 'unit configuration')
    output['differences'] = result.get('diff', {})
    module.exit_json(**output)


if __name__ == '__main__':
    main()
